#pragma once

#include <string>
#include <sys/types.h>

// A virtual X server of the given screen size for tests that look at the real screen: Xvfb on a display number
// it picks itself (no fixed number, so tests can run side by side), started by the constructor and stopped by
// the destructor. Running() is false when Xvfb could not be started (Error() says why).
class XvfbDisplay
{
public:
    XvfbDisplay(int width, int height);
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
    std::string m_name;
    std::string m_error;
};
