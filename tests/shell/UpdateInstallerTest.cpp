#include "shell/UpdateInstaller.h"

#include "support/FileBytes.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class UpdateInstallerTest : public ::testing::Test
{
protected:
    TempFolder m_temp;
    const fs::path m_folder = m_temp.Path();
};

// Polls for a file a bounded time: the launched program runs in a process of its own.
bool waitForFile(const fs::path& path)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path) && fs::file_size(path) > 0)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

TEST_F(UpdateInstallerTest, OnlyAnExecutableOfThisMachineIsRunnable)
{
    std::string program = ReadFileBytes("/bin/true");
    std::string otherMachine = program;
    otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7F);
    std::string otherClass = program;
    otherClass[4] = otherClass[4] == 2 ? 1 : 2;
    std::string relocatable = program;
    relocatable[16] = 1; // ET_REL
    relocatable[17] = 0;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool runnable;
    };
    const Case cases[] = {
        {"program", program, true},
        {"otherMachine", otherMachine, false},
        {"otherClass", otherClass, false},
        {"objectFile", relocatable, false},
        {"text", "hello, this is not a program at all", false},
        {"header only", program.substr(0, 8), false},
        {"cut in half", program.substr(0, program.size() / 2), false},
        {"last byte missing", program.substr(0, program.size() - 1), false},
        {"headers only", program.substr(0, 4096), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(m_folder / "candidate", c.bytes);
        EXPECT_EQ(UpdateInstaller::IsRunnableProgram(m_folder / "candidate"), c.runnable);
    }
    EXPECT_FALSE(UpdateInstaller::IsRunnableProgram(m_folder / "missing"));
}

TEST_F(UpdateInstallerTest, AFirstInstallNeedsNoBackup)
{
    const std::string program = ReadFileBytes("/bin/false");
    WriteFileBytes(m_folder / "vantiro.update", program);
    int launches = 0;
    const UpdateInstaller installer(m_folder, [&](const fs::path&, const fs::path&) { return ++launches, true; });

    EXPECT_FALSE(installer.Install(m_folder / "vantiro.update").has_value());
    EXPECT_EQ(ReadFileBytes(m_folder / "vantiro"), program);
    EXPECT_EQ(access((m_folder / "vantiro").c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(m_folder / "vantiro.bak"));
    EXPECT_EQ(launches, 1);
}

namespace {

// Makes close_range fail with ENOSYS in this process and its children, as an older kernel or a seccomp
// profile does; false when the filter cannot be set.
bool refuseCloseRange()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What a launch came to: whether the caller arranged it and ended cleanly, and what the launched program
// wrote into "started.txt" of its folder ("after" when it started only after the caller had ended; empty when
// it never started there).
struct LaunchOutcome
{
    bool callerSucceeded = false;
    std::string started;
};

// The caller (a child process) arranges the launch, says so, waits to be released, leaves "ending.txt" and
// ends; the "program" notes whether it started only after that, and in its folder.
void launchAndEnd(const fs::path& folder, bool withoutCloseRange, LaunchOutcome* outcome)
{
    const fs::path program = folder / "vantiro";
    WriteFileBytes(program, "#!/bin/sh\nif [ -e ending.txt ]; then echo after; else echo early; fi > started.txt\n");
    fs::permissions(program, fs::perms::owner_all);

    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        close(ready[0]);
        close(release[1]);
        if (withoutCloseRange && !refuseCloseRange())
            _exit(3);
        const bool arranged = UpdateInstaller::LaunchWhenThisProcessEnds(program, folder);
        (void)!write(ready[1], "r", 1);
        char byte;
        (void)!read(release[0], &byte, 1);
        WriteFileBytes(folder / "ending.txt", "x");
        _exit(arranged ? 0 : 1);
    }
    close(ready[1]);
    close(release[0]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(caller, &status, 0), caller);
    outcome->callerSucceeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (waitForFile(folder / "started.txt")) {
        outcome->started = ReadFileBytes(folder / "started.txt");
    }
}

} // namespace

TEST_F(UpdateInstallerTest, TheLaunchedProgramStartsInItsFolderOnlyAfterTheCallerHasEnded)
{
    LaunchOutcome outcome;
    launchAndEnd(m_folder, false, &outcome);
    EXPECT_TRUE(outcome.callerSucceeded);
    EXPECT_EQ(outcome.started, "after\n");
}

// Without close_range the helper closes what it inherited one by one: otherwise it would keep its own pipe
// open and never wake.
TEST_F(UpdateInstallerTest, TheHelperStillWakesWhereCloseRangeIsRefused)
{
    LaunchOutcome outcome;
    launchAndEnd(m_folder, true, &outcome);
    EXPECT_TRUE(outcome.callerSucceeded);
    EXPECT_EQ(outcome.started, "after\n");
}

// A fork that fails, the first or the helper's, is a failed launch, never a reported success. A process
// limit makes it fail: it binds only a user without privileges, so the caller becomes one (root needed).
TEST_F(UpdateInstallerTest, AFailedForkIsAFailedLaunch)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the caller as a user of its own";
    const fs::path program = m_folder / "vantiro";
    WriteFileBytes(program, "#!/bin/sh\nexit 0\n");
    fs::permissions(program, fs::perms::all);
    // 1: the caller alone fills the limit, its fork fails; 2: the first fork succeeds, the helper's fails.
    for (const rlim_t processes : {rlim_t{1}, rlim_t{2}}) {
        SCOPED_TRACE(processes);
        const pid_t caller = fork();
        ASSERT_GE(caller, 0);
        if (caller == 0) {
            constexpr uid_t kUser = 54329;
            const rlimit limit{processes, processes};
            if (setgid(kUser) != 0 || setuid(kUser) != 0 || setrlimit(RLIMIT_NPROC, &limit) != 0)
                _exit(3);
            _exit(UpdateInstaller::LaunchWhenThisProcessEnds(program, m_folder) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(caller, &status, 0), caller);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}
