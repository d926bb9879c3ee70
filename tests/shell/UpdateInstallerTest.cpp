#include "shell/UpdateInstaller.h"

#include "support/FileBytes.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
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

TEST_F(UpdateInstallerTest, TheLaunchedProgramStartsInItsFolderOnlyAfterTheCallerHasEnded)
{
    // The "program" works relative to its working folder, so the folder is checked too; the caller leaves
    // "ending.txt" just before it ends.
    const fs::path program = m_folder / "vantiro";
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
        const bool arranged = UpdateInstaller::LaunchWhenThisProcessEnds(program, m_folder);
        (void)!write(ready[1], "r", 1);
        char byte;
        (void)!read(release[0], &byte, 1);
        WriteFileBytes(m_folder / "ending.txt", "x");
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(waitForFile(m_folder / "started.txt"));
    EXPECT_EQ(ReadFileBytes(m_folder / "started.txt"), "after\n");
}
