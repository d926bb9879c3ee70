#include "common/exui/Keyboard.h"

#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiKeys.h"
#include "common/exui/KeyHold.h"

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
    // Posted, not sent: a deleted control's pending events are dropped by Qt. The program's own: never kept
    // waiting behind a person's keys.
    QCoreApplication::postEvent(target, KeyHold::ProgramsKey(true, Qt::Key_Return));
    QCoreApplication::postEvent(target, KeyHold::ProgramsKey(false, Qt::Key_Return));
}

} // namespace Keyboard
