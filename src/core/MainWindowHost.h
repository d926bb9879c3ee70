#pragma once

#include "common/Text.h"

#include <cstdint>
#include <functional>
#include <memory>

class ObjectBase;

// What the start-up object needs of the main window. The window itself lives above the core (it is a kit
// window), so the program entry hands the core a factory that makes it, and the core includes nothing above
// itself.
class MainWindowHost
{
public:
    struct ScreenSize
    {
        int32_t width = 0;
        int32_t height = 0;
    };

    virtual ~MainWindowHost() = default;

    // The size every page is laid out from, before the window exists: the primary screen's work area (the screen
    // without the desktop's panels). The window takes its own inside once it is maximised on it.
    virtual ScreenSize PrimaryScreenSize() const = 0;
    // Loads the window from its layout package, raises its created event and runs the event loop until the
    // window has closed. False, with the reason, when the layout cannot be loaded.
    virtual bool RunMainWindow(Text* error) = 0;
    // The window as an application object, for the start-up object's copy rule.
    virtual ObjectBase& WindowObject() = 0;
    virtual const ObjectBase& WindowObject() const = 0;
};

using MainWindowFactory = std::function<std::unique_ptr<MainWindowHost>()>;
