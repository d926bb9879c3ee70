#pragma once

class QKeyEvent;
class QWidget;

// The keys every window of the program answers alike, whether the kit builds it from a layout or it is built in
// code (the print window, the report designer): Enter on a focused button presses it, as Space does, and Escape
// that no control inside has used leaves the window as its close button does. A held key acts once.
namespace WindowKeys {

// Enter or Return, with no modifier but the keypad's.
bool IsPlainEnter(const QKeyEvent& event);
// Escape, with no modifier.
bool IsPlainEscape(const QKeyEvent& event);

// Answers Escape and Enter for a window built in code; true when the key was taken. Call it from the window's
// keyPressEvent, which sees only the keys its controls have not used.
bool Answer(QWidget& window, QKeyEvent& event);

} // namespace WindowKeys
