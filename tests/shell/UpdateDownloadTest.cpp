#include "shell/UpdateDownload.h"

#include "support/FileBytes.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What the download reported, in order, as the main window would receive it.
class Recorder
{
public:
    // The lambdas hold a pointer to this recorder, so it must outlive the download that gets them.
    // Each takes the lock because a report may come from another thread than the test's. Only the
    // two that end a download, finished and failed, wake WaitForEnd.
    UpdateDownload::Callbacks Callbacks()
    {
        return {
            [this](const Text& text) {
                std::lock_guard lock(m_mutex);
                m_texts.push_back(text.ToUtf8());
            },
            [this](int position) {
                std::lock_guard lock(m_mutex);
                m_positions.push_back(position);
            },
            [this] {
                std::lock_guard lock(m_mutex);
                m_finished = true;
                m_changed.notify_all();
            },
            [this](const UpdateFailure& failure) {
                std::lock_guard lock(m_mutex);
                m_failure = failure;
                m_changed.notify_all();
            },
        };
    }

    // Takes the place of starting the new program: it notes what would be launched and from which
    // folder, starts nothing, and returns the result the test chose.
    UpdateInstaller::Launcher Launcher(bool succeeds = true)
    {
        return [this, succeeds](const fs::path& program, const fs::path& folder) {
            std::lock_guard lock(m_mutex);
            m_launches.emplace_back(program, folder);
            return succeeds;
        };
    }

    // Returns false if neither end comes within 20 seconds. The predicate is checked before
    // sleeping, so an end reported before this call is not missed.
    bool WaitForEnd()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_finished || m_failure.has_value(); });
    }

    // Clears what one download reported, but not m_launches. Launches therefore add up over a
    // whole test, and ExpectInstalled and ExpectNothingInstalled count on that.
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_texts.clear();
        m_positions.clear();
        m_finished = false;
        m_failure.reset();
    }

    // This and the getters below return copies made under the lock, so a test can walk through
    // them while reports may still arrive.
    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    std::vector<int> Positions() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }
    bool Finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    std::optional<UpdateFailure> Failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }
    std::vector<std::pair<fs::path, fs::path>> Launches() const
    {
        std::lock_guard lock(m_mutex);
        return m_launches;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
    std::vector<int> m_positions;
    bool m_finished = false;
    std::optional<UpdateFailure> m_failure;
    // Program path first, then the folder handed to the launcher, in order of launch.
    std::vector<std::pair<fs::path, fs::path>> m_launches;
};

// The counters texts among the reported texts, as (nowKB, totalKB).
std::vector<std::pair<int64_t, int64_t>> countersOf(const std::vector<std::string>& texts)
{
    // regex_match needs the whole text to fit, so the opening and closing messages are skipped and
    // only the counters remain. The blanks around the slash are part of the format. Static, so the
    // pattern is compiled once.
    static const std::regex counters("(\\d+) KB   /   (\\d+) KB");
    std::vector<std::pair<int64_t, int64_t>> result;
    std::smatch match;
    for (const std::string& text : texts) {
        if (std::regex_match(text, match, counters))
            result.emplace_back(std::stoll(match[1]), std::stoll(match[2]));
    }
    return result;
}

// The quotes belong to an ETag's value. The validator file holds them too, and the tests expect
// them unchanged in If-Range.
const std::string kVersion1 = "\"v1\"";
const std::string kVersion1Header = "ETag: \"v1\"";

class UpdateDownloadTest : public ::testing::Test
{
protected:
    // /bin/true is a real executable of this machine, so it can play the installed program. Its
    // bytes are kept to show later that it was left alone or moved to the backup.
    void SetUp() override
    {
        fs::copy_file("/bin/true", ProgramPath());
        m_oldProgram = ReadFileBytes(ProgramPath());
    }

    // Ends the download while the server, the recorder and the folder still exist. Left to the
    // destructors, m_server would go first, being declared after m_download.
    void TearDown() override { m_download.reset(); }

    // Creates the download on the first call and returns the same object afterwards. The
    // launchSucceeds argument therefore counts only in a test's first call. Repeated starts in one
    // test run on one instance, so they also show that it can be used again.
    UpdateDownload& Download(bool launchSucceeds = true)
    {
        if (!m_download)
            m_download =
                std::make_unique<UpdateDownload>(m_folder, m_recorder.Callbacks(), m_recorder.Launcher(launchSucceeds));
        return *m_download;
    }

    fs::path ProgramPath() const { return m_folder / "vantiro"; }
    fs::path BackupPath() const { return m_folder / "vantiro.bak"; }
    // These three files make up a resumable partial: the bytes so far, the link they came from,
    // and the ETag or Last-Modified value of the response that delivered them.
    fs::path DownloadPath() const { return m_folder / "vantiro.update"; }
    fs::path LinkPath() const { return m_folder / "vantiro.update.link"; }
    fs::path ValidatorPath() const { return m_folder / "vantiro.update.validator"; }
    // A partial download of `link` whose file carried the ETag kVersion1.
    void SavePartial(const std::string& link, const std::string& bytes) const
    {
        WriteFileBytes(DownloadPath(), bytes);
        WriteFileBytes(LinkPath(), link);
        WriteFileBytes(ValidatorPath(), kVersion1);
    }

    // Holds only while no earlier download in the same test has installed anything, since launches
    // are not reset and the program is compared with its original bytes. In a table of cases, the
    // one that installs has to come last.
    void ExpectNothingInstalled() const
    {
        EXPECT_EQ(ReadFileBytes(ProgramPath()), m_oldProgram);
        EXPECT_FALSE(fs::exists(BackupPath()));
        EXPECT_TRUE(m_recorder.Launches().empty());
        const auto texts = m_recorder.Texts();
        // The text announcing the installation must not have been shown either, so the download
        // has to be judged before that message goes out.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), UpdateDownload::kInstallText), 0);
    }

    // Expects exactly one launch in the whole test and a backup equal to the original program, so
    // it fits one installation per test. Tests that install several times check the files
    // themselves.
    void ExpectInstalled(const std::string& payload) const
    {
        EXPECT_TRUE(m_recorder.Finished());
        EXPECT_FALSE(m_recorder.Failure().has_value());
        EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
        EXPECT_EQ(ReadFileBytes(BackupPath()), m_oldProgram);
        EXPECT_FALSE(fs::exists(DownloadPath()));
        EXPECT_FALSE(fs::exists(LinkPath()));
        EXPECT_FALSE(fs::exists(ValidatorPath()));
        // The file was written as plain downloaded data, so the install has to make sure that it
        // can be executed; access returns 0 when it can.
        EXPECT_EQ(access(ProgramPath().c_str(), X_OK), 0);
        const auto launches = m_recorder.Launches();
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].first, ProgramPath());
        EXPECT_EQ(launches[0].second, m_folder);
    }

    TempFolder m_temp;
    // Initialised from m_temp, which must stay declared before it.
    const fs::path m_folder = m_temp.Path();
    std::string m_oldProgram;
    Recorder m_recorder;
    std::unique_ptr<UpdateDownload> m_download;
    LoopbackHttpServer m_server;
};

} // namespace

TEST_F(UpdateDownloadTest, AFreshDownloadShowsItsCountersAndInstallsTheProgram)
{
    // 300000 bytes are 292.97 KB. The counters cut this down to 292, the figure expected below.
    const std::string payload = ProgramBytes(300000);
    LoopbackHttpResponse response;
    response.body = payload;
    m_server.Serve("/vantiro", response);

    // Start returns a failure only when it refuses to begin. An empty result means the download
    // was accepted, and its outcome then arrives through the callbacks.
    ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(m_server.Url("/vantiro"))).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());

    ExpectInstalled(payload);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // With no partial file in the folder the whole file is asked for.
    EXPECT_FALSE(requests[0].Header("Range").has_value());
    EXPECT_EQ(
        requests[0].Header("User-Agent"),
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/87.0.4280.141 Safari/537.36");
    EXPECT_EQ(
        requests[0].Header("Accept"),
        "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.9");
    EXPECT_EQ(requests[0].Header("Accept-Language"), "zh-CN,zh;q=0.9");

    const auto texts = m_recorder.Texts();
    // At least the opening text, one counters text and the closing text, which the checks below
    // pick out from both ends.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "即将为您下载，请稍候......");
    EXPECT_EQ(texts.back(), "下载完成，即将开始安装......");
    EXPECT_EQ(texts[texts.size() - 2], "292 KB   /   292 KB");
    for (const auto& [now, total] : countersOf(texts)) {
        EXPECT_EQ(total, 292);
        EXPECT_LE(now, total);
    }
    const auto positions = m_recorder.Positions();
    ASSERT_FALSE(positions.empty());
    // The bar runs from 0 to 1000 and never moves back, though a value may repeat.
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 1000);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_F(UpdateDownloadTest, APartialFileOfTheSameLinkIsResumedWithTheCountersOfWhatWasThere)
{
    // In whole KB the file has 4882 and the saved part 2929, and 2929 of 4882 puts the bar at 600
    // of 1000.
    const std::string payload = ProgramBytes(5000000);
    LoopbackHttpResponse response;
    response.body = payload;
    response.honourRange = true;
    response.headers = {kVersion1Header};
    m_server.Serve("/vantiro", response);
    const std::string link = m_server.Url("/vantiro");
    SavePartial(link, payload.substr(0, 3000000));

    ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(link)).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());

    ExpectInstalled(payload);
    ASSERT_EQ(m_server.Requests().size(), 1u);
    // The range starts at the size of the partial file, which is the first byte still lacking. Its
    // end is a fixed 100 MiB, beyond the end of this file; a server cuts such a range to what it
    // has.
    EXPECT_EQ(m_server.Requests()[0].Header("Range"), "bytes=3000000-104857600");
    // If-Range asks for the part only if the file still has this validator, and for the whole file
    // otherwise.
    EXPECT_EQ(m_server.Requests()[0].Header("If-Range"), kVersion1);
    const auto counters = countersOf(m_recorder.Texts());
    ASSERT_FALSE(counters.empty());
    for (const auto& [now, total] : counters) {
        // The saved bytes count from the first counters text on, so a resumed download never shows
        // less than was already there.
        EXPECT_GE(now, 2929);
        EXPECT_EQ(total, 4882);
    }
    EXPECT_EQ(counters.back(), std::make_pair(int64_t{4882}, int64_t{4882}));
    // The first position is left out, as a download starts its bar at 0; the next one must already
    // include the saved part.
    EXPECT_GE(m_recorder.Positions().at(1), 600);
}

TEST_F(UpdateDownloadTest, AnInterruptedDownloadResumesOnTheNextStart)
{
    const std::string payload = ProgramBytes(200000);
    LoopbackHttpResponse cut;
    cut.body = payload;
    // The connection closes after 70000 of 200000 body bytes, which must end as Incomplete and not
    // as a finished file.
    cut.closeAfter = 70000;
    // No ETag here, so Last-Modified has to serve as the validator for the resume.
    cut.headers = {"Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT"};
    // The same file and headers again, now sent to the end and with ranges honoured. The script
    // gives the cut answer to the first request and this one to the second.
    LoopbackHttpResponse rest = cut;
    rest.closeAfter.reset();
    rest.honourRange = true;
    m_server.Script("/vantiro", {cut, rest});
    const Text link = Text::FromUtf8(m_server.Url("/vantiro"));

    ASSERT_FALSE(Download().Start("1.0.0.23", link).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());
    ASSERT_TRUE(m_recorder.Failure().has_value());
    EXPECT_EQ(m_recorder.Failure()->error, UpdateError::Incomplete);
    // The bytes that did arrive stay on disk, and the next start continues from them.
    EXPECT_EQ(fs::file_size(DownloadPath()), 70000u);
    ExpectNothingInstalled();

    // Without this the failure of the first download would end the next wait at once.
    m_recorder.Reset();
    ASSERT_FALSE(Download().Start("1.0.0.23", link).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());
    ExpectInstalled(payload);
    EXPECT_EQ(m_server.Requests().at(1).Header("Range"), "bytes=70000-104857600");
    EXPECT_EQ(m_server.Requests().at(1).Header("If-Range"), "Tue, 15 Nov 1994 12:45:26 GMT");
    // 70000 bytes are 68 whole KB, so the counters carry on from there.
    for (const auto& [now, total] : countersOf(m_recorder.Texts()))
        EXPECT_GE(now, 68);
}

TEST_F(UpdateDownloadTest, AnErrorAnswerOrACutBodyIsNeverInstalled)
{
    struct Case
    {
        const char* name;
        int status;
        std::optional<size_t> closeAfter;
        UpdateError expected;
    };
    // A redirect counts as an error answer like 404 and 500: it is not followed.
    const Case cases[] = {
        {"notFound", 404, std::nullopt, UpdateError::HttpStatus},
        {"serverError", 500, std::nullopt, UpdateError::HttpStatus},
        {"redirect", 302, std::nullopt, UpdateError::HttpStatus},
        {"truncated", 200, 1000, UpdateError::Incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpResponse response;
        response.status = c.status;
        // Only the cut answer carries a real program, so its length alone is the reason to refuse
        // it.
        response.body = c.status == 200 ? ProgramBytes(50000) : "<html><body>error page</body></html>";
        response.closeAfter = c.closeAfter;
        // A target of its own gives each case a different link, so nothing left by the case before
        // is resumed.
        const std::string target = std::string("/") + c.name;
        m_server.Serve(target, response);
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(m_server.Url(target))).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        const auto failure = m_recorder.Failure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->error, c.expected);
        EXPECT_FALSE(failure->message.IsEmpty());
        EXPECT_FALSE(m_recorder.Finished());
        ExpectNothingInstalled();
        // An error page never reaches the download file.
        if (c.status != 200) {
            EXPECT_EQ(ReadFileBytes(DownloadPath()).find("error page"), std::string::npos);
        }
    }
}

TEST_F(UpdateDownloadTest, APartialFileOfAnotherLinkIsDiscarded)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> savedLink;
    };
    // The partial file has either a link that differs from the one requested or no link file at
    // all. In both cases nothing shows that its bytes belong to the new download.
    const Case cases[] = {{"otherLink", "http://127.0.0.1:1/old"}, {"noLink", std::nullopt}};
    const std::string payload = ProgramBytes(100000);
    LoopbackHttpResponse response;
    response.body = payload;
    response.honourRange = true;
    m_server.Serve("/vantiro", response);
    // The server keeps its requests over all cases, so the expected number grows by one each time.
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has installed the payload; this puts the original program back.
        fs::copy_file("/bin/true", ProgramPath(), fs::copy_options::overwrite_existing);
        WriteFileBytes(DownloadPath(), "JUNK FROM ANOTHER VERSION");
        if (c.savedLink)
            WriteFileBytes(LinkPath(), *c.savedLink);
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(m_server.Url("/vantiro"))).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        ++requests;
        ASSERT_EQ(m_server.Requests().size(), requests);
        // A Range header here would mean that the junk was taken for the start of the file.
        EXPECT_FALSE(m_server.Requests().back().Header("Range").has_value());
        EXPECT_TRUE(m_recorder.Finished());
        EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
    }
}

TEST_F(UpdateDownloadTest, AServerThatIgnoresTheRangeReplacesThePartialContent)
{
    const std::string payload = ProgramBytes(100000);
    // honourRange is not set, so the request for a range is answered with the whole file.
    LoopbackHttpResponse response;
    response.body = payload;
    response.headers = {kVersion1Header};
    m_server.Serve("/vantiro", response);
    const std::string link = m_server.Url("/vantiro");
    SavePartial(link, payload.substr(0, 40000));

    ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(link)).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());
    EXPECT_EQ(m_server.Requests().at(0).Header("Range"), "bytes=40000-104857600");
    // The saved 40000 bytes must be dropped when the whole file arrives. Appending to them would
    // give 140000 bytes instead of 100000.
    ExpectInstalled(payload);
}

TEST_F(UpdateDownloadTest, APartialThatCannotBeResumedStartsAgainFromTheBeginning)
{
    struct Case
    {
        const char* name;
        uint64_t partialSize;
        size_t requests;
    };
    // A complete but uninstalled file makes the server answer 416; a file of 100 MiB or more is never resumed.
    const Case cases[] = {{"complete", 100000, 2}, {"hundredMiB", 104857600, 1}};
    const std::string payload = ProgramBytes(100000);
    LoopbackHttpResponse response;
    response.body = payload;
    response.honourRange = true;
    response.headers = {kVersion1Header};
    m_server.Serve("/vantiro", response);
    const std::string link = m_server.Url("/vantiro");
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file("/bin/true", ProgramPath(), fs::copy_options::overwrite_existing);
        WriteFileBytes(DownloadPath(), payload);
        // Leaves the first case at its 100000 bytes and extends the second with zero bytes up to
        // 100 MiB.
        fs::resize_file(DownloadPath(), c.partialSize);
        WriteFileBytes(LinkPath(), link);
        WriteFileBytes(ValidatorPath(), kVersion1);
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(link)).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        EXPECT_TRUE(m_recorder.Finished());
        EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
        const auto requests = m_server.Requests();
        ASSERT_EQ(requests.size(), before + c.requests);
        // Whichever way it got there, the last request asks for the whole file.
        EXPECT_FALSE(requests.back().Header("Range").has_value());
        before = requests.size();
    }
}

TEST_F(UpdateDownloadTest, ADownloadThatIsNotAProgramOfThisMachineIsRefused)
{
    std::string otherMachine = ProgramBytes();
    // XOR with a mask that is not zero is certain to change the byte, whatever machine the tests
    // run on. The rest of the header stays valid, so the machine field alone must cause the
    // refusal.
    otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7F); // e_machine
    struct Case
    {
        const char* name;
        std::string body;
    };
    // Each body arrives complete, so only its content can be the reason to refuse it. In the last
    // row the literal is split because E is a hexadecimal digit and would otherwise be read as
    // part of the \x7F escape.
    const Case cases[] = {
        {"html", "<html><body>new version</body></html>"},
        {"script", "#!/bin/sh\nrm -rf \"$HOME\"\n"},
        {"otherMachine", otherMachine},
        {"shortElf",
         "\x7F"
         "ELF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpResponse response;
        response.body = c.body;
        const std::string target = std::string("/") + c.name;
        m_server.Serve(target, response);
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(m_server.Url(target))).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        ASSERT_TRUE(m_recorder.Failure().has_value());
        EXPECT_EQ(m_recorder.Failure()->error, UpdateError::NotAProgram);
        EXPECT_EQ(ReadFileBytes(ProgramPath()), m_oldProgram);
        EXPECT_FALSE(fs::exists(BackupPath()));
        // Unlike an incomplete download, a refused one is deleted together with its link. If it
        // stayed, the next start would try to resume from it.
        EXPECT_FALSE(fs::exists(DownloadPath()));
        EXPECT_FALSE(fs::exists(LinkPath()));
        EXPECT_TRUE(m_recorder.Launches().empty());
    }
}

TEST_F(UpdateDownloadTest, AReplyWithoutAUsableVersionOrLinkStartsNoDownload)
{
    struct Case
    {
        const char* name;
        Text version;
        Text link;
        UpdateError expected;
    };
    const std::string good = m_server.Url("/vantiro");
    // A version of blanks counts as none, and a link has to be absolute and of a web scheme. In
    // each row only one of the two values is unusable, so the expected error is unambiguous.
    const Case cases[] = {
        {"noVersion", "", Text::FromUtf8(good), UpdateError::MissingVersion},
        {"blankVersion", "  ", Text::FromUtf8(good), UpdateError::MissingVersion},
        {"noLink", "1.0.0.23", "", UpdateError::MissingLink},
        {"ftp", "1.0.0.23", "ftp://127.0.0.1/vantiro", UpdateError::BadLink},
        {"file", "1.0.0.23", "file:///bin/true", UpdateError::BadLink},
        {"relative", "1.0.0.23", "/vantiro", UpdateError::BadLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal is the return value of Start itself, so there is no end to wait for and no
        // callback is expected.
        const auto refused = Download().Start(c.version, c.link);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->error, c.expected);
        EXPECT_FALSE(refused->message.IsEmpty());
        EXPECT_FALSE(Download().IsRunning());
    }
    // Checked once after all the cases: no refused start may have sent a request, shown a text or
    // created the download file.
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(m_recorder.Texts().empty());
    EXPECT_FALSE(fs::exists(DownloadPath()));
}

TEST_F(UpdateDownloadTest, ASecondStartIsRefusedAndCancelStopsPromptlyKeepingThePartialFile)
{
    LoopbackHttpResponse response;
    response.body = ProgramBytes(100000);
    // The server stops after 30000 bytes without closing, which keeps the download running for as
    // long as the test needs it.
    response.stallAfter = 30000;
    m_server.Serve("/vantiro", response);
    const Text link = Text::FromUtf8(m_server.Url("/vantiro"));

    ASSERT_FALSE(Download().Start("1.0.0.23", link).has_value());
    // Makes sure that the first download has reached the server before the second start and the
    // cancel.
    ASSERT_TRUE(m_server.WaitForRequests(1, 10s));
    const auto again = Download().Start("1.0.0.23", link);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->error, UpdateError::AlreadyRunning);

    const auto start = std::chrono::steady_clock::now();
    // Cancel has to return only when the download has stopped, since IsRunning is checked right
    // after it. The 3 second limit shows that it does not wait for the stalled server.
    Download().Cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(Download().IsRunning());
    EXPECT_FALSE(m_recorder.Finished());
    // A cancelled download reports neither success nor failure, so waiting for an end here would
    // only run into the time limit.
    EXPECT_FALSE(m_recorder.Failure().has_value());
    // An upper bound only: how many of the 30000 bytes were written by then depends on timing.
    EXPECT_LE(fs::file_size(DownloadPath()), 30000u);
    // The link stays beside the partial file, so a later start can recognise whose bytes these
    // are.
    EXPECT_EQ(ReadFileBytes(LinkPath()), m_server.Url("/vantiro"));
    ExpectNothingInstalled();
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(UpdateDownloadTest, AServerThatNeverAnswersTimesOut)
{
    LoopbackHttpResponse silent;
    silent.neverAnswer = true;
    m_server.Serve("/vantiro", silent);
    // Set before Start. Finishing within the 5 seconds checked below is possible only if one of
    // the two shorter limits ends the wait, not the one of 60 seconds.
    Download().SetTimeouts({2000ms, 1000ms, 60000ms});

    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(m_server.Url("/vantiro"))).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(m_recorder.Failure().has_value());
    EXPECT_EQ(m_recorder.Failure()->error, UpdateError::TimedOut);
    ExpectNothingInstalled();
}

TEST_F(UpdateDownloadTest, AFailedLaunchIsReportedAfterTheInstall)
{
    const std::string payload = ProgramBytes();
    LoopbackHttpResponse response;
    response.body = payload;
    m_server.Serve("/vantiro", response);

    // False takes effect because this is the first call of Download in the test. The launcher then
    // reports that the new program did not start.
    ASSERT_FALSE(Download(false).Start("1.0.0.23", Text::FromUtf8(m_server.Url("/vantiro"))).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());
    ASSERT_TRUE(m_recorder.Failure().has_value());
    EXPECT_EQ(m_recorder.Failure()->error, UpdateError::LaunchFailed);
    // A failed launch does not undo the installation: the new program stays in place, the old one
    // stays as the backup, and the download files are gone.
    EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
    EXPECT_EQ(ReadFileBytes(BackupPath()), m_oldProgram);
    EXPECT_FALSE(fs::exists(DownloadPath()));
    EXPECT_FALSE(fs::exists(LinkPath()));
}

TEST(UpdateProgress, CountersAndPositionFollowTheKilobytes)
{
    // ProgressText takes kilobytes, while ProgressPosition below takes bytes.
    EXPECT_EQ(UpdateDownload::ProgressText(512, 2048).ToUtf8(), "512 KB   /   2048 KB");
    EXPECT_EQ(UpdateDownload::ProgressText(0, 0).ToUtf8(), "0 KB   /   0 KB");
    struct Case
    {
        int64_t now;
        int64_t total;
        int expected;
    };
    // Both values are cut to whole KB first, then scaled to 1000 and rounded. So 1 of 3 KB gives
    // 333 and 2 of 3 KB gives 667. A total under 1 KB would be 0 after the cut, so the bytes are
    // used instead, and 500 of 1000 gives 500. A total of 0 bytes gives 0 and must not be divided
    // by.
    const Case cases[] = {
        {0, 2048 * 1024, 0},
        {1024, 3 * 1024, 333},
        {2 * 1024, 3 * 1024, 667},
        {1 * 1024 + 1023, 2000 * 1024, 1}, // 1 KB of 2000 KB is 0.0005: half rounds up
        {3000000, 5000000, 600},           // 2929 KB of 4882 KB
        {5000000, 5000000, 1000},
        {500, 1000, 500}, // under 1 KB in all: from the bytes
        {1000, 1000, 1000},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + "/" + std::to_string(c.total));
        EXPECT_EQ(UpdateDownload::ProgressPosition(c.now, c.total), c.expected);
    }
}

TEST_F(UpdateDownloadTest, AResumedPartIsCheckedAgainstTheFile)
{
    const std::string payload = ProgramBytes(100000);
    // The part starts where it was asked to but ends at byte 59999, so 60000 of 100000 bytes are
    // there afterwards. The answer itself is complete; only the total in Content-Range tells that
    // the file is not.
    LoopbackHttpResponse shortPart;
    shortPart.status = 206;
    shortPart.headers = {"Content-Range: bytes 40000-59999/100000", kVersion1Header};
    shortPart.body = payload.substr(40000, 20000);
    // Claims to be a part but starts at 0 instead of 40000. Appended to the saved bytes it would
    // repeat the beginning of the file. Its ETag matches the saved one, so only the start of the
    // range can give it away.
    LoopbackHttpResponse wrongStart;
    wrongStart.status = 206;
    wrongStart.headers = {"Content-Range: bytes 0-99999/100000", kVersion1Header};
    wrongStart.body = payload;
    LoopbackHttpResponse whole;
    whole.body = payload;
    m_server.Script("/short", {shortPart});
    m_server.Script("/wrongStart", {wrongStart, whole});

    struct Case
    {
        const char* target;
        bool installed;
        size_t requests;
    };
    // A part that ends before the file does leaves it incomplete; a part from elsewhere than asked for makes
    // the download start again from the beginning.
    const Case cases[] = {{"/short", false, 1}, {"/wrongStart", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string link = m_server.Url(c.target);
        SavePartial(link, payload.substr(0, 40000));
        // Also the index of this case's first request, since the server keeps the requests of all
        // cases.
        const size_t before = m_server.Requests().size();
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(link)).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        EXPECT_EQ(m_server.Requests().size(), before + c.requests);
        EXPECT_EQ(m_server.Requests().at(before).Header("Range"), "bytes=40000-104857600");
        if (c.installed) {
            ExpectInstalled(payload);
        } else {
            ASSERT_TRUE(m_recorder.Failure().has_value());
            EXPECT_EQ(m_recorder.Failure()->error, UpdateError::Incomplete);
            ExpectNothingInstalled();
        }
    }
}

// A body whose end is not known cannot be told from one cut short: a 200 without Content-Length (whole or cut
// half-way) is never installed, and a chunked body counts only with its closing chunk.
TEST_F(UpdateDownloadTest, OnlyABodyOfKnownLengthIsTheWholeProgram)
{
    const std::string payload = ProgramBytes(151344);
    struct Case
    {
        const char* name;
        bool omitLength;
        bool chunked;
        // Without a length the body itself is shortened to this size; a chunked answer gets it as
        // closeAfter instead.
        std::optional<size_t> cutAt;
        std::optional<UpdateError> failure; // none: installed
    };
    // An answer without a length is refused as HttpStatus even when every byte arrived, while a
    // missing closing chunk counts as Incomplete. The only case that installs stands last, as the
    // checks for nothing installed and for a single launch need.
    const Case cases[] = {
        {"no length, cut half-way", true, false, payload.size() / 2, UpdateError::HttpStatus},
        {"no length, all there", true, false, std::nullopt, UpdateError::HttpStatus},
        {"chunked without its closing chunk", false, true, 0, UpdateError::Incomplete},
        {"chunked and whole", false, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file("/bin/true", ProgramPath(), fs::copy_options::overwrite_existing);
        fs::remove(BackupPath());
        LoopbackHttpResponse response;
        if (c.chunked) {
            // Gives three chunks of 40000 bytes and a last one of 31344.
            for (size_t at = 0; at < payload.size(); at += 40000)
                response.chunks.push_back(payload.substr(at, 40000));
        } else {
            response.body = c.cutAt ? payload.substr(0, *c.cutAt) : payload;
        }
        response.omitContentLength = c.omitLength;
        response.closeAfter = c.chunked ? c.cutAt : std::nullopt;
        // The distance of c from the start of the array is its index, so the targets are /0 to /3.
        // This needs c to be a reference into the array, not a copy.
        const std::string target = "/" + std::to_string(&c - cases);
        m_server.Serve(target, response);
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(m_server.Url(target))).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        if (c.failure) {
            ASSERT_TRUE(m_recorder.Failure().has_value());
            EXPECT_EQ(m_recorder.Failure()->error, *c.failure);
            ExpectNothingInstalled();
        } else {
            ExpectInstalled(payload);
        }
    }
}

// The same link may serve another file by the time a download resumes: the rest of the new file must never
// be spliced onto the start of the old one.
TEST_F(UpdateDownloadTest, AResumeNeverSplicesTwoFiles)
{
    const std::string oldPayload = ProgramBytes(100000);
    std::string newPayload = ProgramBytes(100000);
    // Only the end is overwritten: the first 60000 bytes stay those of a program, so the new file
    // still passes as one.
    for (size_t i = 60000; i < newPayload.size(); ++i)
        newPayload[i] = 'N';
    LoopbackHttpResponse honest; // answers If-Range as it should: the new file whole
    honest.body = newPayload;
    honest.honourRange = true;
    honest.headers = {"ETag: \"v2\""};
    // Copied from honest and then altered. It sends 206 with bytes 40000 to 99999, exactly the
    // range asked for, so only its ETag v2 against the saved v1 shows that the part comes from
    // another file.
    LoopbackHttpResponse careless = honest; // ignores If-Range and sends the rest of the new file
    careless.headers = {"ETag: \"v2\"", "Content-Range: bytes 40000-99999/100000"};
    careless.status = 206;
    careless.honourRange = false;
    careless.body = newPayload.substr(40000);
    // With no ETag in the answer the part cannot be shown to match the saved one, and that is
    // enough to refuse it.
    LoopbackHttpResponse unlabelled = careless; // says nothing of its version
    unlabelled.headers = {"Content-Range: bytes 40000-99999/100000"};
    m_server.Script("/honest", {honest});
    m_server.Script("/careless", {careless, honest});
    m_server.Script("/unlabelled", {unlabelled, honest});

    // The honest server needs one request; a part of another version is refused and the whole file fetched
    // again from the beginning.
    const std::pair<const char*, size_t> cases[] = {{"/honest", 1}, {"/careless", 2}, {"/unlabelled", 2}};
    for (const auto& [target, requests] : cases) {
        SCOPED_TRACE(target);
        fs::copy_file("/bin/true", ProgramPath(), fs::copy_options::overwrite_existing);
        // The case before left a backup behind; each case starts from a folder without one.
        fs::remove(BackupPath());
        const std::string link = m_server.Url(target);
        SavePartial(link, oldPayload.substr(0, 40000));
        const size_t before = m_server.Requests().size();
        m_recorder.Reset();

        ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(link)).has_value());
        ASSERT_TRUE(m_recorder.WaitForEnd());
        // The saved validator goes out in every case, also to the servers that ignore it. The
        // check of the answer is therefore needed besides the header.
        EXPECT_EQ(m_server.Requests().at(before).Header("If-Range"), kVersion1);
        // Every case installs, so launches add up to more than one; the results are checked here
        // one by one instead of through ExpectInstalled.
        EXPECT_TRUE(m_recorder.Finished());
        EXPECT_EQ(ReadFileBytes(ProgramPath()), newPayload);
        EXPECT_FALSE(fs::exists(DownloadPath()));
        ASSERT_EQ(m_server.Requests().size(), before + requests);
        if (requests == 2) {
            // The repeated request must ask for the whole file, or the same mismatched part could
            // come back.
            EXPECT_FALSE(m_server.Requests().back().Header("Range").has_value());
        }
    }
}

// A partial file whose version was never known (its response had neither ETag nor Last-Modified) cannot be
// resumed safely: the download starts again from the beginning.
TEST_F(UpdateDownloadTest, APartialWithoutAKnownVersionStartsAgain)
{
    const std::string payload = ProgramBytes(100000);
    LoopbackHttpResponse response;
    response.body = payload;
    // The server would honour a range. If one were asked for, the 20 bytes of junk would stay as
    // the head of the installed program.
    response.honourRange = true;
    m_server.Serve("/vantiro", response);
    const std::string link = m_server.Url("/vantiro");
    WriteFileBytes(DownloadPath(), "JUNK OF ANOTHER FILE");
    // The link matches the one requested, so the missing validator file is the only thing against
    // a resume.
    WriteFileBytes(LinkPath(), link);

    ASSERT_FALSE(Download().Start("1.0.0.23", Text::FromUtf8(link)).has_value());
    ASSERT_TRUE(m_recorder.WaitForEnd());
    ASSERT_EQ(m_server.Requests().size(), 1u);
    EXPECT_FALSE(m_server.Requests()[0].Header("Range").has_value());
    ExpectInstalled(payload);
}
