#pragma once

#include "common/EventSlot.h"

#include <cstdint>

class ExuiControl;

// A control's common or own event: the kit's record of the control, the event number (the slot's index:
// common slots 0 to 19, own slot i as 20 + i) and four event values.
using ControlEvent = EventSlot<ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t>;
// The element event of list cells: the kit's record of the list and eight values (code, row, column,
// element, then four values of the element's kind).
using ElementEvent = EventSlot<ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;
// A window box's window events: the kit's record, the window message number, its wParam and lParam.
using WindowEvent = EventSlot<ExuiControl*, uint32_t, intptr_t, intptr_t>;

// The twenty common event slots of every control, in the kit's order. Slot 15 is the element event of list
// cells (ElementEvent); 16 to 19 are reserved and never raised.
namespace ExuiCommonEvent {
constexpr int kClick = 0;       // (x, y, 0, 0) of the release, left button
constexpr int kDoubleClick = 1; // (x, y, 0, 0)
constexpr int kRightClick = 2;  // (x, y, 0, 0)
constexpr int kMouseDown = 3;   // (x, y, button, 0)
constexpr int kMouseUp = 4;     // (x, y, button, 0)
constexpr int kMouseMove = 5;   // never raised: nothing listens and it would flood the slots
constexpr int kMouseEnter = 6;  // (0, 0, 0, 0)
constexpr int kMouseLeave = 7;  // (0, 0, 0, 0)
constexpr int kShowChanged = 8; // (1 shown / 0 hidden, 0, 0, 0)
constexpr int kResized = 9;     // (width, height, 0, 0)
constexpr int kWheel = 10;      // (0, 0, amount, 0): amount 120 per notch, positive away from the user
constexpr int kKeyDown = 11;    // (0, 0, virtual-key code, 0)
constexpr int kKeyUp = 12;      // (0, 0, virtual-key code, 0)
constexpr int kFocus = 13;      // (2 focus received / 0 focus lost, 0, 0, 0)
constexpr int kChar = 14;       // (character code unit, 0, 0, 0) for every typed or committed character
constexpr int kElement = 15;
constexpr int kCount = 20;

constexpr int kFocusReceived = 2;
constexpr int kFocusLost = 0;
} // namespace ExuiCommonEvent

// Window box slots, raised by the window's own life: created, close requested, destroyed, moved, resized,
// activated. The message numbers handed to the handler are the Windows ones the code was written against.
namespace ExuiWindowEvent {
constexpr int kCreated = 0;
constexpr int kClose = 1;
constexpr int kDestroyed = 2;
constexpr int kMoved = 3;
constexpr int kResized = 4;
constexpr int kActivated = 5;
constexpr int kCount = 6;

constexpr uint32_t kMessageCreate = 0x0001;
constexpr uint32_t kMessageDestroy = 0x0002;
constexpr uint32_t kMessageMove = 0x0003;
constexpr uint32_t kMessageSize = 0x0005;
constexpr uint32_t kMessageActivate = 0x0006;
constexpr uint32_t kMessageClose = 0x0010;
} // namespace ExuiWindowEvent
