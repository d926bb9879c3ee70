#include "common/platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <string>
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

TEST(SingleInstance, TheNameCarriesTheUserId)
{
    EXPECT_NE(SingleInstance::SocketName("x").find(std::to_string(::getuid())), std::string::npos);
}

} // namespace
