#pragma once

#include <cstdint>

class ExuiControl;

// The keyboard as the handlers ask it: whether a key is down now (the handlers act on a key only while it
// is), and a key press made by the program.
namespace Keyboard {

constexpr int32_t kEnter = 13;
constexpr int32_t kUp = 38;
constexpr int32_t kDown = 40;

// True while the key (a virtual-key code) is held down, as the kit saw its presses and releases.
bool IsDown(int32_t virtualKey);

// Presses and releases Enter on the control as queued input: the control's key handlers run after the caller
// has returned, never inside it, and see the key down as for a real press.
void PressEnter(ExuiControl& control);

} // namespace Keyboard
