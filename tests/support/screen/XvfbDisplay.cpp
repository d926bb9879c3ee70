/*
 * Starts an Xvfb process for a test and ends it again. The constructor spawns the server with the
 * write end of a pipe, reads from the other end which display number it took, and then puts the
 * desktop on it if one is asked for. A failure at any step leaves the reason in m_error and no
 * process id, which is what Running() tests.
 */
#include "support/screen/XvfbDisplay.h"

#include "support/screen/ScreenDesktop.h"
#include "support/screen/SpawnArguments.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 20000;

// Reads the display number Xvfb writes to its -displayfd once it accepts connections.
std::string readDisplayNumber(int fd)
{
    std::string number;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kStartTimeoutMs);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return {};
        }
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that no write end is left open, as when Xvfb has exited; the constructor
        // closes its own copy before reading, or this end would not be seen.
        if (n <= 0) {
            return {};
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
}

} // namespace

XvfbDisplay::XvfbDisplay(int width, int height, Desktop desktop)
{
    int pipeFds[2] = {-1, -1};
    if (::pipe(pipeFds) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The child inherits the write end under the same number, so the number itself can be passed
    // as an argument.
    const std::string displayFd = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {
        "Xvfb", "-displayfd", displayFd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset", "-dpi", "96"};
    std::vector<char*> argv = SpawnArguments(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawnp returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        m_error = std::string("Xvfb could not be started (is the xvfb package installed?): ") + std::strerror(spawned);
        return;
    }
    m_pid = pid;
    const std::string number = readDisplayNumber(pipeFds[0]);
    ::close(pipeFds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not report a display";
        stop();
        return;
    }
    m_name = ":" + number;
    if (desktop == Desktop::WindowManagerAndPanel) {
        m_desktop = std::make_unique<ScreenDesktop>(m_name);
        if (!m_desktop->Running()) {
            // Copied before stop(), which destroys the desktop that holds it.
            m_error = m_desktop->Error();
            stop();
        }
    }
}

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

void XvfbDisplay::stop()
{
    // The desktop's programs leave before the display they run on.
    m_desktop.reset();
    // Lets stop() run again, as when the destructor follows a failed start, and keeps -1 from
    // kill, which would signal every process it may.
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}
