#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

// The built program (`vantiro`) run as a person starts it, from a program folder of its own, on the tests' display:
// a copy of the executable in `folder` (its program folder is where the executable is), its standard error (the
// program's log) into `folder`/program.log. Started by Start, ended (SIGKILL) by the destructor. What it shows is
// seen from the X server, through a connection of its own: its managed window and whether that window answers a
// window manager's ping, as a window whose event loop turns does.
class RealProgram
{
public:
    // The executable beside the tests (the build's).
    static std::filesystem::path BuiltProgram();

    explicit RealProgram(std::filesystem::path folder);
    ~RealProgram();
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // Copies the program into the folder and starts it; false (Error() says why) when it could not be started.
    bool Start();
    pid_t Pid() const { return m_pid; }
    // The exit status once it has ended (waitpid's), none while it runs.
    std::optional<int> Ended();
    // The most memory it has held (VmHWM), in bytes; 0 once it has ended.
    int64_t PeakMemory() const;
    // Its visible top-level window of at least 100 by 100 pixels, or 0.
    uint32_t Window();
    // The titles of all its visible top-level windows (message boxes included).
    std::vector<std::string> WindowTitles();
    // Whether `window` answers a _NET_WM_PING within `within`.
    bool Answers(uint32_t window, std::chrono::milliseconds within);
    std::string Log() const;
    const std::string& Error() const { return m_error; }

private:
    // Its visible top-level windows, each with its width and height.
    struct Shown
    {
        uint32_t window;
        int width;
        int height;
    };
    std::vector<Shown> shownWindows();

    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_pings = 0;
    std::string m_error;
};
