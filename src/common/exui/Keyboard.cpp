#include "common/exui/Keyboard.h"

#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace Keyboard {

bool IsDown(int32_t virtualKey)
{
    return ExuiKeys::IsDown(virtualKey);
}

void PressEnter(ExuiControl& control)
{
    QWidget* target = control.Widget();
    if (target == nullptr) {
        return;
    }
    // Posted, not sent: a deleted control's pending events are dropped by Qt.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r"));
}

} // namespace Keyboard
