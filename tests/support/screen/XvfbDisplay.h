#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

class ScreenDesktop;

// A virtual X server of the given screen size for tests that look at the real screen: Xvfb on a display number
// it picks itself (no fixed number, so tests can run side by side), with a person's desktop on it (a window
// manager and a panel, ScreenDesktop) unless it is asked bare; started by the constructor and stopped by the
// destructor. Running() is false when Xvfb or the desktop could not be started (Error() says why).
class XvfbDisplay
{
public:
    enum class Desktop
    {
        WindowManagerAndPanel,
        Bare
    };

    XvfbDisplay(int width, int height, Desktop desktop = Desktop::WindowManagerAndPanel);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Running() const { return m_pid > 0; }
    // ":N", the value for DISPLAY.
    const std::string& Name() const { return m_name; }
    const std::string& Error() const { return m_error; }

private:
    void stop();

    pid_t m_pid = -1;
    std::unique_ptr<ScreenDesktop> m_desktop;
    std::string m_name;
    std::string m_error;
};
