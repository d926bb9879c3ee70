#include "common/platform/SingleInstance.h"

#include "support/TempFolder.h"

#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test uses a guard name of its own so that neither the program nor another test run interferes.
std::string uniqueName(const char* what)
{
    return std::string("vantiro-test-") + what + "-" + std::to_string(::getpid());
}

// Runs `body` in a child process and gives its exit code (-1 when it did not exit normally).
template <typename Body> int inChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(42);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Another process holding the guard until the test lets it go.
class Holder
{
public:
    explicit Holder(const std::string& name)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char held = SingleInstance::Acquire(name) ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            char go = 0;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char held = 0;
        m_holds = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
        m_release = release[1];
    }
    ~Holder() { Release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Holds() const { return m_holds; }
    void Release()
    {
        if (m_pid > 0) {
            ::close(m_release);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holds = false;
};

TEST(SingleInstance, TheFirstProcessHoldsTheGuardAndKeepsIt)
{
    const std::string name = uniqueName("first");
    EXPECT_TRUE(SingleInstance::Acquire(name));
    EXPECT_TRUE(SingleInstance::Acquire(name));
}

TEST(SingleInstance, ASecondProcessIsRefusedAndExitsWithCodeZero)
{
    const std::string name = uniqueName("second");
    Holder first(name);
    ASSERT_TRUE(first.Holds());
    EXPECT_EQ(inChild([&] { ::_exit(SingleInstance::Acquire(name) ? 1 : 2); }), 2);
    // Ensure ends the second process at once with 0: the child never reaches its own exit code.
    EXPECT_EQ(inChild([&] { SingleInstance::Ensure(name); }), 0);
}

TEST(SingleInstance, TheGuardIsFreedWhenItsHolderEnds)
{
    const std::string name = uniqueName("freed");
    Holder first(name);
    ASSERT_TRUE(first.Holds());
    first.Release();
    EXPECT_EQ(inChild([&] { ::_exit(SingleInstance::Acquire(name) ? 7 : 8); }), 7);
}

// The guard of old, an abstract socket, could be bound by any local user under this user's name; holding that
// name now stops nothing.
TEST(SingleInstance, AnotherProcessOnTheOldSocketNameDoesNotStopTheStart)
{
    const std::string name = uniqueName("socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketName = name + "-instance-" + std::to_string(::getuid());
    std::memcpy(address.sun_path + 1, socketName.data(), socketName.size());
    ASSERT_EQ(::bind(fd,
                     reinterpret_cast<const sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketName.size())),
              0);
    EXPECT_EQ(inChild([&] { ::_exit(SingleInstance::Acquire(name) ? 7 : 8); }), 7);
    ::close(fd);
}

TEST(SingleInstance, TheLockFolderIsTheUsersOwnAndTheLockFileOwnerOnly)
{
    const std::optional<std::filesystem::path> folder = SingleInstance::LockFolder();
    ASSERT_TRUE(folder.has_value());
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(folder->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u);

    TempFolder temp;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0700), 0);
    const std::string name = uniqueName("mode");
    ASSERT_TRUE(SingleInstance::Acquire(name, temp.Path()));
    ASSERT_EQ(::lstat((temp.Path() / SingleInstance::LockFileName(name)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A lock that another process of this user holds in the trusted folder refuses the start.
TEST(SingleInstance, ALockHeldInTheOwnFolderRefusesTheStart)
{
    TempFolder temp;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0700), 0);
    const std::string name = uniqueName("held");
    const int fd = ::open((temp.Path() / SingleInstance::LockFileName(name)).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(SingleInstance::Acquire(name, temp.Path()));
    ::close(fd);
    EXPECT_TRUE(SingleInstance::Acquire(name, temp.Path()));
}

// Whatever another user prepared, a folder open to others or a file that is not this user's, is not trusted:
// the lock held there cannot keep the program from starting.
TEST(SingleInstance, ALockInAPlaceAnotherUserCouldPrepareDoesNotStopTheStart)
{
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* what;
        mode_t folderMode;
        bool foreignFolder; // owned by another user (needs root to arrange)
        bool foreignFile;
        bool linkedFile;
    };
    const Case cases[] = {
        {"folder writable by all", 0777, false, false, false},
        {"folder readable by the group", 0750, false, false, false},
        {"folder of another user", 0700, true, false, false},
        {"file of another user", 0700, false, true, false},
        {"file is a link", 0700, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.foreignFolder || c.foreignFile) && !root) {
            continue;
        }
        TempFolder temp;
        const std::string name = uniqueName("foreign") + "-" + std::to_string(&c - cases);
        const std::filesystem::path lock = temp.Path() / SingleInstance::LockFileName(name);
        const std::filesystem::path target = temp.Path() / "elsewhere";
        const int fd = ::open((c.linkedFile ? target : lock).c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        if (c.linkedFile) {
            std::filesystem::create_symlink(target, lock);
        }
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        constexpr uid_t kOtherUser = 54321;
        if (c.foreignFile) {
            ASSERT_EQ(::fchown(fd, kOtherUser, kOtherUser), 0);
        }
        ASSERT_EQ(::chmod(temp.Path().c_str(), c.folderMode), 0);
        if (c.foreignFolder) {
            ASSERT_EQ(::chown(temp.Path().c_str(), kOtherUser, kOtherUser), 0);
        }
        EXPECT_TRUE(SingleInstance::Acquire(name, temp.Path()));
        ::close(fd);
        if (c.foreignFolder) {
            ASSERT_EQ(::chown(temp.Path().c_str(), ::geteuid(), ::getegid()), 0);
        }
    }
}

} // namespace
