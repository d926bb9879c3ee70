#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class ExuiControl;
class QWidget;

// Keys and clicks as a person gives them on the real screen: keys go to the widget that has the focus, Chinese
// arrives as an input method commits it (one character at a time), and a tool bar item is clicked where it is
// drawn.
namespace ScreenKeys {

// Makes the window the one the keyboard types into, as a person's first click does; false when it does not become
// active in time.
bool Activate(QWidget* window);

// Types `text` into the focused widget: ASCII as key clicks, other characters as input-method commits. After each
// character `between` runs (a person who waits for the screen to answer), when given.
void Type(const QString& text, const std::function<void()>& between = {});
// A key click to the focused widget.
void Press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Where the tool bar's item of that caption is drawn, in screen coordinates; (-1, -1) when there is none.
QPoint BarItem(const ExuiControl& bar, const QString& caption);

} // namespace ScreenKeys
