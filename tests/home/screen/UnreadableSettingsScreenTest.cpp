#include "common/platform/SingleInstance.h"
#include "support/TempFolder.h"
#include "support/UnreadableFile.h"
#include "support/screen/RealProgram.h"
#include "support/screen/ScreenShots.h"

#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The built program started as a person starts it, with every settings file it reads as something that cannot be
// read: a folder (as a failing disk reads; it ended the program at start), a link to /dev/zero (no window, gigabytes),
// a FIFO nobody writes to (no window) and a 200 MB file (a slow start in more than a gigabyte). Each time the program
// starts, its log-in window answers at once, it holds less than 200 MB, its log names the file it could not read,
// and the files are left as they were. The pictures are kept as <size>-unreadable-settings-<kind>.png.

namespace {

// What the program reads of its own: its settings, its state and its key pair.
const char* const kSettingsFiles[] = {
    "config/basic.ini",
    "config/ai.ini",
    "config/print_settings.json",
    "config/Template_medical_record.ini",
    "config/rsa_private.pem",
    "config/rsa_public.pem",
    "data/waiting_list_chart.ini",
};

constexpr int64_t kMostMemory = 200 << 20;
// A start and a first drawing on a loaded machine under the sanitizers; once drawn, the window answers within two
// seconds, as a window a person works in must.
constexpr int kStartBoundMs = 30000;
constexpr int kDrawBoundMs = 10000;
constexpr auto kAnswerBound = std::chrono::seconds(2);

// The lock file named `name` in the folder of the program's single-instance guard, opened, or -1.
int openLockFile(const std::string& name)
{
    const std::filesystem::path folder = SingleInstance::LockFolder().value_or(std::filesystem::temp_directory_path());
    return ::open((folder / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Whether no other program of this user holds the single-instance guard (a person's own copy, say).
bool guardIsFree()
{
    const int fd = openLockFile(SingleInstance::LockFileName(SingleInstance::kName));
    const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return free;
}

// The screen runs of every size go at once, and each starts the program: one start at a time, in turn, so that no
// start finds another's guard taken and ends as a second instance would.
class ProgramTurn
{
public:
    ProgramTurn()
        : m_fd(openLockFile("vantiro-screen-tests-program-turn.lock"))
    {}
    ~ProgramTurn()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ProgramTurn(const ProgramTurn&) = delete;
    ProgramTurn& operator=(const ProgramTurn&) = delete;

    // Waits, with the events going on, until this run's turn has come.
    bool Take(int boundMs) const
    {
        return m_fd >= 0 && QTest::qWaitFor([this] { return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }, boundMs);
    }

private:
    int m_fd;
};

// Every start of the other sizes' runs may come first, each taking a few seconds.
constexpr int kTurnBoundMs = 120000;

class UnreadableSettingsScreen : public ::testing::TestWithParam<UnreadableFile>
{
};

TEST_P(UnreadableSettingsScreen, TheProgramStartsAndItsLogInWindowAnswersInUnder200MB)
{
    TempFolder folder;
    for (const char* sub : {"config", "data"}) {
        std::filesystem::create_directory(folder.Path() / sub);
        std::filesystem::permissions(folder.Path() / sub, std::filesystem::perms::owner_all);
    }
    for (const char* file : kSettingsFiles) {
        ASSERT_TRUE(MakeUnreadableFile(folder.Path() / file, GetParam())) << file;
    }

    const ProgramTurn turn;
    ASSERT_TRUE(turn.Take(kTurnBoundMs)) << "the other screen runs keep starting the program";
    // A program that finds another instance running ends at once with 0: it is started again once the guard is free.
    std::unique_ptr<RealProgram> program;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(QTest::qWaitFor(guardIsFree, 20000)) << "another instance of the program keeps running";
        std::filesystem::remove(folder.Path() / "vantiro");
        program = std::make_unique<RealProgram>(folder.Path());
        ASSERT_TRUE(program->Start()) << program->Error();
        // Waits for its window, watching that it neither ends nor swells.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return program->Ended() || program->PeakMemory() > kMostMemory || program->Window() != 0; },
            kStartBoundMs));
        if (!program->Ended() || !WIFEXITED(*program->Ended()) || WEXITSTATUS(*program->Ended()) != 0) {
            break;
        }
    }
    if (const std::optional<int> status = program->Ended()) {
        FAIL() << "the program ended with " << (WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status))
               << ":\n"
               << program->Log();
    }
    ASSERT_LT(program->PeakMemory(), kMostMemory);
    const uint32_t window = program->Window();
    ASSERT_NE(window, 0u) << "no window";

    // The log-in page is drawn, and the window answers.
    QImage screen;
    const bool drawn = ScreenShots::WaitUntilShown(
        [](const QImage& picture) {
            const QRect inside = picture.rect().adjusted(0, 40, 0, -60);
            return ScreenShots::CountPixels(picture, inside, [](QRgb pixel) { return qGray(pixel) > 200; })
                   > inside.width() * inside.height() / 2;
        },
        kDrawBoundMs,
        &screen);
    ScreenShots::Save(screen, "unreadable-settings-" + NameOf(GetParam()));
    EXPECT_TRUE(drawn) << "the log-in page is not drawn";
    EXPECT_TRUE(program->Answers(window, kAnswerBound)) << "the log-in window does not answer";
    EXPECT_TRUE(program->Answers(window, kAnswerBound)) << "the log-in window stops answering";
    // The window alone: no box tells of a failure.
    EXPECT_EQ(program->WindowTitles(), std::vector<std::string>{"Vantiro"});
    EXPECT_LT(program->PeakMemory(), kMostMemory);
    EXPECT_FALSE(program->Ended());
    // The log names the file it could not read.
    const std::string log = program->Log();
    EXPECT_NE(log.find("config/basic.ini\" not read: "), std::string::npos) << log;

    // Nothing was written over them.
    for (const char* file : kSettingsFiles) {
        const std::filesystem::file_status status = std::filesystem::symlink_status(folder.Path() / file);
        EXPECT_EQ(status.type(),
                  GetParam() == UnreadableFile::Folder          ? std::filesystem::file_type::directory
                  : GetParam() == UnreadableFile::LinkToDevZero ? std::filesystem::file_type::symlink
                  : GetParam() == UnreadableFile::Fifo          ? std::filesystem::file_type::fifo
                                                                : std::filesystem::file_type::regular)
            << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         UnreadableSettingsScreen,
                         ::testing::ValuesIn(AllUnreadableFiles()),
                         [](const ::testing::TestParamInfo<UnreadableFile>& info) { return NameOf(info.param); });

} // namespace
