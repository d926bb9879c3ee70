#pragma once

#include "common/exui/ExuiLayout.h"

#include <optional>

class Text;

// The main window's layout package: one file per block of controls under resources/layouts/main/, named
// "NN_<what>.json" and read in name order, so that each page's controls sit in a file of their own while the
// window is still one layout in creation order.
class MainLayoutPackage
{
public:
    static constexpr const char* kFolder = ":/layouts/main";

    // Joins the block files into one layout; on failure gives nothing and the reason (naming the block file).
    static std::optional<ExuiLayout> Load(Text* error);
};
