#pragma once

#include "common/Text.h"

#include <cstdint>
#include <functional>

class ExuiControl;
class ExuiWindow;
class QPoint;
class QPointF;
class QWidget;
class QWindow;

// Drives kit windows the way a person would, for the GUI tests.
namespace ExuiTestDriver {

// Builds `window` from a layout written as JSON; false with the reason in `error` when it cannot be read or built.
bool BuildFromJson(ExuiWindow& window, const char* json, Text* error);
// The control of `window` with that layout name; null (and a test failure) when there is none.
ExuiControl* Find(const ExuiWindow& window, const char* layoutName);
// Shows the window and waits until it is exposed and active, so that focus and keys reach it.
bool ShowAndActivate(QWidget* top);
// A left click in the middle of the control (or of `widget` when given).
void Click(ExuiControl& control);
void ClickWidget(QWidget* widget);
// Types text the way an input method commits it (Chinese included) into the control's input widget.
void TypeCommitted(ExuiControl& control, const Text& text);
// Presses the key (a Qt::Key) on the control's input widget.
void PressKey(ExuiControl& control, int qtKey);
// Turns the mouse wheel by `notches` (positive: towards the person) over `at` in `widget`, as a turn from the window
// system arrives: through Qt's own delivery, which gives the focus to a widget that takes it by the wheel and passes
// the turn on to the parents until one takes it.
void TurnWheel(QWidget* widget, const QPoint& at, int notches);
// The same turn as the window system hands it to a window: to `window` at its point `at`, which passes it on to what it
// draws there.
void TurnWheelInWindow(QWindow* window, const QPointF& at, int notches);
// Presses button `index` of the next kit message box once it is shown (-1 closes it with no button).
void AnswerNextMessageBox(int32_t index);
// Waits for a condition on the UI thread's loop, at most `ms`.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000);
// How many of the notices shown now have `piece` in their text.
int NoticesContaining(const Text& piece);

} // namespace ExuiTestDriver
