#pragma once

#include <QRect>

#include <string>

// Where the kit's notices are drawn on the screen, and what a person reads or uses that one lies over.
namespace NoticeCover {

// The notice whose text holds `part`, where it is drawn on the screen; empty when none is shown.
QRect Drawn(const std::string& part);

// What of its window the notice whose text holds `part` lies over: the header and rows of each list as far as they
// are drawn, each item of a bar, each box, combo, button, check box and pager, and each label's text, as
// "<layout name> <what>", joined by "、"; each only where the window system finds it under the notice (not where
// another control covers it). An empty list, a bar or a panel is no more than the space they take. Empty when it lies
// over none of these, or no such notice is shown.
std::string Covered(const std::string& part);

} // namespace NoticeCover
