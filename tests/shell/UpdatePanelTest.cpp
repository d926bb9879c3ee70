/*
 * Drives the client's main window through its self-update against loopback servers and checks what
 * the user sees, what is on disk and what would be launched. A version reply reaches the window
 * directly or over the fake server's socket, the update file comes from the loopback HTTP server,
 * and a recording launcher takes the place of the real start. Progress and message boxes arrive
 * through the Qt event loop, so assertions right after a reply see the state before any download
 * progress, and later ones wait with qWaitFor. The fixture changes process-wide state, which its
 * teardown puts back.
 */
#include "common/JsonObject.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "home/HomePage.h"
#include "shell/MainWindow.h"
#include "shell/UpdateDownload.h"
#include "shell/UpdateFailure.h"
#include "support/FileBytes.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"
#include "support/TestSignal.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using W = MainWindow;

// Has to differ from clientVersion: a reply naming the client's own version starts no update.
const char* const kNewVersion = "1.0.0.23";

// The launcher the window is given: it records what it was asked to start and, while held, does not return,
// so that the panel can be read between the installation and the window's end.
class Launcher
{
public:
    // The returned function captures this, so the Launcher has to outlive any update still able to
    // call it.
    UpdateInstaller::Launcher Function()
    {
        return [this](const fs::path& program, const fs::path& folder) {
            {
                // The lock covers only the recording and is gone before the wait below; otherwise
                // Launches() would block for as long as a launch is held.
                std::lock_guard lock(m_mutex);
                m_launches.emplace_back(program, folder);
            }
            // Set after the launch is recorded, so a test that returns from WaitForCall() finds it
            // in Launches().
            m_called.Set();
            if (m_held) {
                m_release.WaitFor();
            }
            return true;
        };
    }
    // Call this before the reply that starts the update: m_held is a plain flag without a lock and
    // is read when the launch arrives.
    void Hold() { m_held = true; }
    void Release() { m_release.Set(); }
    bool WaitForCall() { return m_called.WaitFor(); }
    // Returns a copy made under the lock, so the caller can read it while another launch is being
    // recorded.
    std::vector<std::pair<fs::path, fs::path>> Launches()
    {
        std::lock_guard lock(m_mutex);
        return m_launches;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<fs::path, fs::path>> m_launches;
    bool m_held = false;
    TestSignal m_called;
    TestSignal m_release;
};

// One message box as the test answerer received it, in UTF-8 so it compares with plain string
// literals.
struct Shown
{
    std::string title;
    std::string text;
};

// The program as the entry starts it, against the loopback server, with its program folder in a temporary
// folder holding an installed program, and the update's file on the loopback HTTP server.
class UpdatePanelTest : public testing::Test
{
protected:
    // The folder, the installed program and the box answerer are in place before the client is
    // created, and the launcher before the layout is built, so nothing in the window can reach the
    // real ones. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from sharing an instance
        // name.
        W::SetInstanceNameForTesting("vantiro-test-update-" + std::to_string(::getpid()));
        ProgramFolder::SetForTesting(Text::FromUtf8(m_folder.Path().string()));
        fs::copy_file("/bin/true", ProgramPath());
        m_oldProgram = ReadFileBytes(ProgramPath());
        // Stands in for the user: it records the box and answers 0 at once, so no test blocks on a
        // modal dialog.
        MessageBox::SetTestAnswerer([this](const Text& title, const Text& text, const TextArray&) {
            m_shown.push_back({title.ToUtf8(), text.ToUtf8()});
            return 0;
        });
        m_client = std::make_unique<LoopbackClientApp>(m_pack);
        window = m_client->Window();
        ASSERT_NE(window, nullptr);
        const MainWindowHost::ScreenSize screen = window->PrimaryScreenSize();
        screenWidth = screen.width;
        screenHeight = screen.height;
        window->SetUpdateLauncherForTesting(m_launcher.Function());
        Text error;
        ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
        window->mainWindowBox.RaiseCreated();
    }

    void TearDown() override
    {
        // Comes first because a launch still held, for example after a failed assertion, would
        // otherwise keep waiting while the window is torn down.
        m_launcher.Release();
        // A window that closed itself after an update has no top widget left, and window is null
        // when SetUp failed early; both cases skip the delete.
        if (window != nullptr && window->TopWidget() != nullptr) {
            delete window->TopWidget();
        }
        m_client.reset();
        // The answerer captures this fixture, so it is removed before the fixture goes. The
        // globals below are reset because they would carry over into the next test of the process.
        MessageBox::SetTestAnswerer({});
        ProgramFolder::SetForTesting(Text());
        updateDownloadFinished = 0;
        connectionUp = 0;
    }

    fs::path ProgramPath() const { return m_folder.Path() / "vantiro"; }
    fs::path BackupPath() const { return m_folder.Path() / "vantiro.bak"; }
    fs::path DownloadPath() const { return m_folder.Path() / UpdateDownload::kDownloadFileName; }
    Text Link(const std::string& target) const { return Text::FromUtf8(m_http.Url(target)); }
    // The version reply that starts the update, as the server sends it.
    void ReplyVersion(const Text& version, const Text& link) const
    {
        JsonObject reply;
        reply.SetString("type", Text("version"));
        reply.SetString("version", version);
        reply.SetString("link", link);
        // The body is UTF-16 text and goes straight to the window's dispatcher, not through the
        // socket. The handler has therefore run by the time this returns, and callers can check
        // the panel without waiting.
        ByteBuffer body;
        body.AppendUtf16(reply.ToText());
        window->DispatchServerReply(body);
    }

    std::string Status() const { return ExuiInspector::TextOf(window->updateStatusText).ToUtf8(); }
    // Progress in thousandths: the bar's maximum is 1000.
    int64_t Position() const { return window->updateProgressBar.GetAttribute(ProgressBarEx::kPosition).ToInt(); }
    bool WaitForStatus(const std::string& text) const
    {
        // qWaitFor keeps the event loop running, which the panel needs to take in progress; a
        // plain sleep would freeze the text being waited for.
        return QTest::qWaitFor([&] { return Status() == text; }, 10000);
    }

    void ExpectUpdatePanelInPlaceOfTheLogInPanels() const
    {
        // ControlGetVisual gives 0 for a hidden control and 1 for a visible one.
        EXPECT_EQ(ControlGetVisual(PageOf<HomePage>(*window).login.accountLoginPanel), 0);
        EXPECT_EQ(ControlGetVisual(PageOf<HomePage>(*window).login.qrLoginPanel), 0);
        EXPECT_EQ(ControlGetVisual(PageOf<HomePage>(*window).login.registrationPanel), 0);
        EXPECT_EQ(ControlGetVisual(window->updatePanel), 1);
    }

    void ExpectNothingInstalled()
    {
        // Comparing the full contents also catches a program that was replaced by a file of the
        // same size. The absent backup shows that the installation did not even begin to set the
        // old program aside.
        EXPECT_EQ(ReadFileBytes(ProgramPath()), m_oldProgram);
        EXPECT_FALSE(fs::exists(BackupPath()));
        EXPECT_TRUE(m_launcher.Launches().empty());
        ASSERT_NE(window->TopWidget(), nullptr);
        EXPECT_TRUE(window->TopWidget()->isVisible());
    }

    // Waits until the window has closed itself.
    bool WaitForWindowEnd()
    {
        // The QPointer turns null when the widget is destroyed, so this waits for the deletion
        // itself and not merely for a hidden window.
        QPointer<QWidget> top = window->TopWidget();
        return QTest::qWaitFor([&] { return top.isNull(); }, 10000);
    }

    TempFolder m_folder;
    std::string m_oldProgram;
    LoopbackServer m_pack;
    LoopbackHttpServer m_http;
    Launcher m_launcher;
    std::vector<Shown> m_shown;
    std::unique_ptr<LoopbackClientApp> m_client;
    // Borrowed from m_client and valid until that is reset. The object outlives its top widget, so
    // tests still use it after the window has closed.
    W* window = nullptr;
};

TEST_F(UpdatePanelTest, AFreshDownloadShowsThePanelsTextsAndEndsInstalledAndClosed)
{
    const std::string payload = ProgramBytes(300000);
    LoopbackHttpResponse response;
    response.body = payload;
    m_http.Serve("/vantiro", response);
    // Without the hold the window could close before the test has read the finished panel and the
    // installed files.
    m_launcher.Hold();

    ReplyVersion(Text(kNewVersion), Link("/vantiro"));
    ExpectUpdatePanelInPlaceOfTheLogInPanels();
    EXPECT_EQ(ExuiInspector::TextOf(window->updateVersionLabel).ToUtf8(), kNewVersion);
    // No event loop has run since the reply, so the panel still shows its start text and position
    // 0 even if the server has already answered.
    EXPECT_EQ(Status(), "即将为您下载，请稍候......");
    EXPECT_EQ(window->updateLink.ToUtf8(), m_http.Url("/vantiro"));
    EXPECT_EQ(window->updateProgressBar.GetAttribute(ProgressBarEx::kMaximum).ToInt(), 1000);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(updateDownloadFinished.load(), 0);

    // What the panel shows while the file comes: the start text, then the counters of the whole file.
    std::vector<std::string> seen;
    // Gathers the texts as they change. Polling can miss some on a fast machine, so the loop below
    // checks the form of what was seen and demands no particular counter.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (seen.empty() || seen.back() != Status()) {
                seen.push_back(Status());
            }
            return Status() == "下载完成，即将开始安装......";
        },
        10000));
    for (const std::string& text : seen) {
        SCOPED_TRACE(text);
        // Sizes are whole KB rounded down: 300000 / 1024 = 292.97, shown as 292.
        EXPECT_TRUE(text == "即将为您下载，请稍候......" || text == "下载完成，即将开始安装......"
                    || text.ends_with(" KB   /   292 KB"));
    }
    EXPECT_EQ(Position(), 1000);
    // The finished text appears before the installation is done, so the files may be read only
    // after the launcher has been called.
    ASSERT_TRUE(m_launcher.WaitForCall());
    // The launcher is asked only once the new program is in place.
    EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
    EXPECT_EQ(ReadFileBytes(BackupPath()), m_oldProgram);

    m_launcher.Release();
    ASSERT_TRUE(WaitForWindowEnd());
    EXPECT_EQ(updateDownloadFinished.load(), 1);
    const auto launches = m_launcher.Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, ProgramPath());
    EXPECT_EQ(launches[0].second, m_folder.Path());
    EXPECT_EQ(access(ProgramPath().c_str(), X_OK), 0);
    // The download file is gone after the installation, so a later update cannot mistake it for a
    // partial one to resume.
    EXPECT_FALSE(fs::exists(DownloadPath()));
    EXPECT_TRUE(m_shown.empty());
    const auto requests = m_http.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // With no partial file in the folder the request asks for the whole file.
    EXPECT_FALSE(requests[0].Header("Range").has_value());
    // The window's end stopped the program's connection too.
    EXPECT_TRUE(m_pack.WaitForClosed(0));
}

TEST_F(UpdatePanelTest, AVersionReplyOfAnotherVersionUpdatesAndOneWithoutALinkKeepsTheLogInPanels)
{
    const std::string payload = ProgramBytes(120000);
    LoopbackHttpResponse response;
    response.body = payload;
    m_http.Serve("/vantiro", response);
    // Connected: the version request has gone out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pack.FrameCount() >= 1; }, 5000));
    const auto visuals = [&] {
        return std::vector<int32_t>{ControlGetVisual(PageOf<HomePage>(*window).login.accountLoginPanel),
                                    ControlGetVisual(PageOf<HomePage>(*window).login.qrLoginPanel),
                                    ControlGetVisual(PageOf<HomePage>(*window).login.registrationPanel),
                                    ControlGetVisual(window->updatePanel)};
    };
    // The panels are compared with a snapshot, so the test does not depend on which log-in panel
    // is showing at the start.
    const std::vector<int32_t> before = visuals();

    // The reply of the equal version after it shows that the one without a link has been handled.
    ASSERT_TRUE(m_pack.SendJson(R"({"type":"version","version":"1.0.0.23","name":"n"})"));
    // Replies on one connection are handled in order, so once this one's name is in the label the
    // reply before it has been dealt with too.
    ASSERT_TRUE(m_pack.SendJson(R"({"type":"version","version":")" + clientVersion.ToUtf8() + R"(","name":"已处理"})"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ExuiInspector::TextOf(PageOf<HomePage>(*window).login.productNameLabel) == Text("已处理"); },
        5000));
    EXPECT_EQ(visuals(), before);
    EXPECT_FALSE(window->UpdateRunning());

    // The same version as in the first reply, now with a link: the link alone makes the difference
    // between keeping the log-in panels and updating.
    ASSERT_TRUE(m_pack.SendJson(R"({"type":"version","version":"1.0.0.23","name":"n","link":")" + m_http.Url("/vantiro")
                                + R"("})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(window->updatePanel) == 1; }, 5000));
    ExpectUpdatePanelInPlaceOfTheLogInPanels();
    EXPECT_EQ(ExuiInspector::TextOf(window->updateVersionLabel).ToUtf8(), kNewVersion);
    ASSERT_TRUE(WaitForWindowEnd());
    EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
    EXPECT_EQ(m_launcher.Launches().size(), 1u);
    EXPECT_EQ(m_http.Requests().size(), 1u);
}

TEST_F(UpdatePanelTest, AnInterruptedDownloadIsToldAndResumesWithTheRangeAndCountersOfWhatWasThere)
{
    const std::string payload = ProgramBytes(200000);
    // The file's version travels with every answer: a resume asks for the rest of that very version.
    LoopbackHttpResponse cut;
    // The first answer breaks off after 70000 of 200000 bytes. The other two are copies, so they
    // carry the same body and ETag, and each has to clear closeAfter or it would break off as
    // well.
    cut.body = payload;
    cut.closeAfter = 70000;
    cut.headers = {"ETag: \"1.0.0.23\""};
    LoopbackHttpResponse stalled = cut;
    stalled.closeAfter.reset();
    // With the range honoured, the stall after 30000 bytes is counted from the resume point: 70000
    // + 30000 = 100000 bytes on disk.
    stalled.honourRange = true;
    stalled.stallAfter = 30000;
    LoopbackHttpResponse rest = cut;
    rest.closeAfter.reset();
    rest.honourRange = true;
    // Answers are used up in this order, one for each request, so the test depends on exactly
    // three requests being made.
    m_http.Script("/vantiro", {cut, stalled, rest});

    ReplyVersion(Text(kNewVersion), Link("/vantiro"));
    // The expected text comes from UpdateFailure itself, so rewording the message does not break
    // the test.
    const std::string incomplete = UpdateFailure::Of(UpdateError::Incomplete).message.ToUtf8();
    ASSERT_TRUE(WaitForStatus(incomplete));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].title, "下载提示");
    EXPECT_EQ(m_shown[0].text, incomplete);
    // An outdated client cannot log in: the panel stays, with the reason.
    ExpectUpdatePanelInPlaceOfTheLogInPanels();
    EXPECT_FALSE(window->UpdateRunning());
    // The partial file survives the failure; the resume below starts from its length.
    EXPECT_EQ(fs::file_size(DownloadPath()), 70000u);
    ExpectNothingInstalled();

    // The next version reply resumes: 70000 bytes there, 30000 more arrived, of 200000.
    ReplyVersion(Text(kNewVersion), Link("/vantiro"));
    ASSERT_TRUE(WaitForStatus("97 KB   /   195 KB"));
    // The position follows from the rounded KB counters: 97 * 1000 / 195 = 497. Computed from the
    // bytes it would be 500.
    EXPECT_EQ(Position(), 497);
    EXPECT_EQ(m_http.Requests().at(1).Header("Range"), "bytes=70000-104857600");
    // The ETag of the first answer comes back with its quotes. With If-Range, a server whose file
    // has changed sends the whole file instead of the range, so parts of two versions are never
    // joined.
    EXPECT_EQ(m_http.Requests().at(1).Header("If-Range"), "\"1.0.0.23\"");

    // A version reply after a reconnect while the download runs starts nothing and leaves the panel as it is.
    ReplyVersion(Text("1.0.0.24"), Link("/vantiro"));
    EXPECT_EQ(ExuiInspector::TextOf(window->updateVersionLabel).ToUtf8(), kNewVersion);
    EXPECT_EQ(Status(), "97 KB   /   195 KB");
    EXPECT_TRUE(window->UpdateRunning());

    window->CancelUpdate();
    // The size is read right after the cancel with no wait between, so CancelUpdate must have
    // finished writing before it returns.
    EXPECT_EQ(fs::file_size(DownloadPath()), 100000u);
    ReplyVersion(Text(kNewVersion), Link("/vantiro"));
    ASSERT_TRUE(WaitForWindowEnd());
    EXPECT_EQ(m_http.Requests().size(), 3u);
    EXPECT_EQ(m_http.Requests().at(2).Header("Range"), "bytes=100000-104857600");
    EXPECT_EQ(ReadFileBytes(ProgramPath()), payload);
    EXPECT_EQ(ReadFileBytes(BackupPath()), m_oldProgram);
    EXPECT_EQ(m_launcher.Launches().size(), 1u);
    // Still the one box of the interrupted download: cancelling and resuming tell the user nothing
    // further.
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(UpdatePanelTest, AnErrorAnswerOrACutBodyIsNotInstalledAndTheUserIsToldWhy)
{
    struct Case
    {
        const char* name;
        int status;
        std::optional<size_t> closeAfter;
        UpdateError expected;
    };
    // The cut body comes last, so the partial file it leaves is not there when the two error
    // answers are fetched.
    const Case cases[] = {
        {"notFound", 404, std::nullopt, UpdateError::HttpStatus},
        {"serverError", 500, std::nullopt, UpdateError::HttpStatus},
        {"truncated", 200, 1000, UpdateError::Incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A path of its own for each case keeps one case's answer from being served to another.
        // Only status 200 gets program bytes; the others get a page that must not end up in the
        // download.
        LoopbackHttpResponse response;
        response.status = c.status;
        response.body = c.status == 200 ? ProgramBytes(50000) : "<html><body>error page</body></html>";
        response.closeAfter = c.closeAfter;
        const std::string target = std::string("/") + c.name;
        m_http.Serve(target, response);
        // The cases share one window, so the box of the case before has to be cleared or the wait
        // below would end at once.
        m_shown.clear();

        ReplyVersion(Text(kNewVersion), Link(target));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_shown.empty(); }, 10000));
        const std::string why = UpdateFailure::Of(c.expected).message.ToUtf8();
        ASSERT_EQ(m_shown.size(), 1u);
        EXPECT_EQ(m_shown[0].title, "下载提示");
        EXPECT_EQ(m_shown[0].text, why);
        EXPECT_EQ(Status(), why);
        ExpectUpdatePanelInPlaceOfTheLogInPanels();
        ExpectNothingInstalled();
        // An error page saved here would be taken for the start of the program by the next resume.
        EXPECT_EQ(ReadFileBytes(DownloadPath()).find("error page"), std::string::npos);
    }
}

TEST_F(UpdatePanelTest, AReplyWithoutVersionOrLinkKeepsTheLogInPanelsAndFetchesNothing)
{
    struct Case
    {
        const char* name;
        const char* version;
        bool withLink;
    };
    // Each case lacks one of the two things an update needs; a version of spaces alone counts as
    // missing.
    const Case cases[] = {
        {"no version", "", true},
        {"blank version", "  ", true},
        {"no link", kNewVersion, false},
    };
    LoopbackHttpResponse response;
    response.body = ProgramBytes(1000);
    m_http.Serve("/vantiro", response);
    const auto visuals = [&] {
        return std::vector<int32_t>{ControlGetVisual(PageOf<HomePage>(*window).login.accountLoginPanel),
                                    ControlGetVisual(PageOf<HomePage>(*window).login.qrLoginPanel),
                                    ControlGetVisual(PageOf<HomePage>(*window).login.registrationPanel),
                                    ControlGetVisual(window->updatePanel)};
    };
    // Its last entry is the update panel, which must be hidden at the start for the comparisons
    // below to mean anything.
    const std::vector<int32_t> before = visuals();
    EXPECT_EQ(before.back(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyVersion(Text(c.version), c.withLink ? Link("/vantiro") : Text());
        EXPECT_EQ(visuals(), before);
        EXPECT_FALSE(window->UpdateRunning());
        // The link is not stored either, so a refused reply leaves nothing behind for a later one
        // to pick up.
        EXPECT_TRUE(window->updateLink.IsEmpty());
    }
    EXPECT_TRUE(m_http.Requests().empty());
    EXPECT_TRUE(m_shown.empty());
    EXPECT_FALSE(fs::exists(DownloadPath()));
}

TEST_F(UpdatePanelTest, ALinkThatIsNotHttpIsToldAndFetchesNothing)
{
    // The version is valid and the link is present, so this gets past the check for missing parts
    // and is refused for its scheme. The panel therefore does appear, with the reason in it.
    ReplyVersion(Text(kNewVersion), Text("file:///etc/passwd"));
    // The box comes after the reply's handler has returned.
    EXPECT_TRUE(m_shown.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_shown.empty(); }, 5000));
    const std::string why = UpdateFailure::Of(UpdateError::BadLink).message.ToUtf8();
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].title, "下载提示");
    EXPECT_EQ(m_shown[0].text, why);
    EXPECT_EQ(Status(), why);
    ExpectUpdatePanelInPlaceOfTheLogInPanels();
    EXPECT_FALSE(window->UpdateRunning());
    ExpectNothingInstalled();
}

TEST_F(UpdatePanelTest, ClosingTheWindowDuringADownloadStopsItPromptlyAndKeepsThePartialFile)
{
    const std::string payload = ProgramBytes(400000);
    LoopbackHttpResponse stalled;
    stalled.body = payload;
    // The server goes quiet with the connection open, so the download can end here only by being
    // stopped. 102400 bytes show as 100 of 390 KB, and 100 * 1000 / 390 gives position 256.
    stalled.stallAfter = 102400;
    m_http.Serve("/vantiro", stalled);

    ReplyVersion(Text(kNewVersion), Link("/vantiro"));
    ASSERT_TRUE(WaitForStatus("100 KB   /   390 KB"));
    EXPECT_EQ(Position(), 256);
    EXPECT_TRUE(window->UpdateRunning());

    // Taken before the close, as the widget is deleted later by the event loop and the pointer
    // then turns null.
    QPointer<QWidget> top = window->TopWidget();
    QElapsedTimer clock;
    clock.start();
    top->close();
    // The closing handler has stopped and joined the download.
    EXPECT_FALSE(window->UpdateRunning());
    // The bound shows that closing does not sit out a network timeout on the silent server.
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top.isNull(); }, 5000));
    // What had arrived stays on disk for a later resume, and the empty m_shown below shows that
    // closing is not reported as a failed download.
    EXPECT_EQ(fs::file_size(DownloadPath()), 102400u);
    EXPECT_EQ(ReadFileBytes(ProgramPath()), m_oldProgram);
    EXPECT_TRUE(m_launcher.Launches().empty());
    EXPECT_TRUE(m_shown.empty());
}

} // namespace

// A server that makes the client show the failure box and then floods it: the box does not hold the
// connection's events, what waits for the UI thread stays bounded, and the server's end is noticed while the
// box is still open, so the watchdog can connect again.
TEST_F(UpdatePanelTest, WhileTheFailureBoxIsOpenAFloodStaysBoundedAndADropIsNoticed)
{
    // Connected: the version request has gone out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pack.FrameCount() >= 1; }, 5000));
    // The drop is recognised later by this flag going to 0, so it has to be 1 first.
    ASSERT_EQ(connectionUp.load(), 1);

    constexpr size_t kFrames = 60; // 15 MiB of the largest frames
    std::vector<uint8_t> flood;
    for (size_t i = 0; i < kFrames; ++i) {
        const uint32_t length = LoopbackServer::kMaxBodyLength;
        // The frame header is the body length in four bytes, lowest byte first. The length is the
        // largest allowed, so the frames are well formed and count against the queue.
        const uint8_t header[4] = {static_cast<uint8_t>(length),
                                   static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(length >> 16),
                                   static_cast<uint8_t>(length >> 24)};
        flood.insert(flood.end(), header, header + 4);
        flood.insert(flood.end(), length, static_cast<uint8_t>('x'));
    }
    size_t highest = 0;
    bool droppedWhileOpen = false;
    bool boxShown = false;
    // Declared outside the answerer because it is joined after the box has closed; destroying a
    // thread that is still joinable would end the process.
    std::thread sender;
    // Replaces the fixture's answerer for this test, so m_shown stays empty here and boxShown
    // takes its place.
    MessageBox::SetTestAnswerer([&](const Text&, const Text&, const TextArray&) {
        boxShown = true;
        // The box's own event loop, as a modal box runs it.
        sender = std::thread([&] {
            m_pack.SendRaw(flood);
            m_pack.Drop();
        });
        // Runs a nested event loop inside the box and samples the queue at each poll, so highest
        // is the largest value seen, not necessarily the true peak.
        droppedWhileOpen = QTest::qWaitFor(
            [&] {
                highest = std::max(highest, m_client->App().Client().QueuedBytes());
                return connectionUp.load() == 0;
            },
            60000);
        return 0;
    });
    // A link with a refused scheme is the shortest way to the box, as it needs no download.
    ASSERT_TRUE(m_pack.SendJson(R"({"type":"version","version":"9.9.9.9","link":"file:///etc/passwd"})"));
    // The answerer runs inside this wait, so the condition is looked at again only after the box
    // has returned; droppedWhileOpen and highest are final from here on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxShown; }, 10000));
    ASSERT_TRUE(sender.joinable());
    sender.join();
    EXPECT_TRUE(droppedWhileOpen);
    // The allowance over the queue limit is one largest body plus 64 KiB.
    EXPECT_LE(highest, PackClient::kMaxQueuedBytes + PackClient::kMaxBodyLength + 64 * 1024);
    // After the drop nothing may remain counted, or the next connection would start with part of
    // its limit used up.
    EXPECT_EQ(m_client->App().Client().QueuedBytes(), 0u);
}
