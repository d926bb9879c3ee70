#pragma once

#include <cstdint>

// Keys as the system's code knows them: Windows virtual-key codes (Enter 13, Up 38, Down 40 ...).
class ExuiKeys
{
public:
    // The virtual-key code of a Qt key, 0 for keys without one.
    static int32_t VirtualKeyFromQt(int qtKey);
    // Whether the key is down now, as the kit saw its presses and releases.
    static bool IsDown(int32_t virtualKey);

    // Called by the kit's event filter.
    static void NotePressed(int32_t virtualKey);
    static void NoteReleased(int32_t virtualKey);
};
