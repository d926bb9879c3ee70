#pragma once

#include <cstdint>
#include <functional>

// What a press guard asks of the window its form lies in: a call on the UI thread a while later, and whether the
// connection to the server is up. The main window answers for the pages (PageHost); a window of its own, such as
// the formula editor, answers for itself.
class PressGuardHost
{
public:
    virtual ~PressGuardHost() = default;

    // Runs `call` on the UI thread after `delayMs`; dropped once the window is gone.
    virtual void PostToUiAfter(int32_t delayMs, std::function<void()> call) = 0;
    // Whether the connection to the server is up.
    virtual bool ServerConnected() const = 0;
};
