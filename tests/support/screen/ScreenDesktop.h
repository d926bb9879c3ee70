#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

struct xcb_connection_t;

// The desktop a person has on an X display: a window manager (openbox, which frames every window with a title
// bar) and a panel along the screen's foot (a dock window that reserves its height, so that the work area ends
// above it). Started by the constructor, which returns once the window manager has taken the screen and the
// work area leaves out the panel; stopped by the destructor. Running() is false when either could not be
// started (Error() says why).
class ScreenDesktop
{
public:
    static constexpr int kPanelHeight = 40;

    explicit ScreenDesktop(const std::string& display);
    ~ScreenDesktop();
    ScreenDesktop(const ScreenDesktop&) = delete;
    ScreenDesktop& operator=(const ScreenDesktop&) = delete;

    bool Running() const { return m_running; }
    const std::string& Error() const { return m_error; }

private:
    void showPanel();
    bool startWindowManager(const std::string& display);
    bool windowManagerListens();
    // Turns the connection's events until `done` holds, the window manager has ended, or the time is up.
    template <class Done> bool waitUntil(const Done& done, const char* what);
    void stop();

    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
    int m_width = 0;
    int m_height = 0;
    pid_t m_windowManager = -1;
    // Readable once the window manager has ended (a process descriptor).
    int m_windowManagerEnds = -1;
    std::filesystem::path m_home;
    bool m_running = false;
    std::string m_error;
};
