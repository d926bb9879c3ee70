#pragma once

#include "common/exui/ControlType.h"

#include <functional>
#include <memory>

class ExuiControl;

// Makes the wrapper of a kind, for the controls of a layout that no window member takes.
class ExuiFactory
{
public:
    using Creator = std::function<std::unique_ptr<ExuiControl>()>;

    // Null when the kind has no wrapper yet.
    static std::unique_ptr<ExuiControl> Create(ControlType type);
    // Adds or replaces the creator of a kind (a kind defined outside this folder).
    static void Register(ControlType type, Creator creator);
};
