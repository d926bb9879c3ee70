/*
 * Translates Qt key codes to Windows virtual-key codes and keeps the set of keys now held down.
 * The set changes only through NotePressed and NoteReleased, so IsDown is as accurate as the
 * events passed to them and does not ask the system. One mutex guards the set in all three.
 */
#include "common/exui/ExuiKeys.h"

#include <Qt>

#include <mutex>
#include <set>

namespace {

std::mutex g_keysLock;
std::set<int32_t>& keysDown()
{
    static std::set<int32_t> keys;
    return keys;
}

} // namespace

int32_t ExuiKeys::VirtualKeyFromQt(int qtKey)
{
    // Digits, letters and F keys are consecutive in both numberings, so an offset is enough:
    // Key_F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return 0x30 + (qtKey - Qt::Key_0);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return 0x41 + (qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return 0x70 + (qtKey - Qt::Key_F1);
    }
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; the physical key is the same, so both give one code.
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_CapsLock:
        return 0x14;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        return 0;
    }
}

bool ExuiKeys::IsDown(int32_t virtualKey)
{
    std::lock_guard lock(g_keysLock);
    return keysDown().count(virtualKey) != 0;
}

// Code 0 stands for a key without a virtual code and is dropped, or all such keys would share one
// entry. Repeated presses of a held key leave a single entry, so one release clears it.
void ExuiKeys::NotePressed(int32_t virtualKey)
{
    if (virtualKey != 0) {
        std::lock_guard lock(g_keysLock);
        keysDown().insert(virtualKey);
    }
}

void ExuiKeys::NoteReleased(int32_t virtualKey)
{
    std::lock_guard lock(g_keysLock);
    keysDown().erase(virtualKey);
}
