/*
 * Turns Escape into closing the window and Enter into a click on the focused button, and tells the
 * caller whether the key was taken.
 */
#include "common/exui/WindowKeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace WindowKeys {

bool IsPlainEnter(const QKeyEvent& event)
{
    // Qt marks the numeric block's Enter with the keypad modifier, so that bit is masked out
    // first.
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
           && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsPlainEscape(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
}

bool Answer(QWidget& window, QKeyEvent& event)
{
    if (IsPlainEscape(event)) {
        event.accept();
        // A repeat is still taken but does not act.
        if (!event.isAutoRepeat()) {
            window.close();
        }
        return true;
    }
    auto* button = qobject_cast<QPushButton*>(window.focusWidget());
    if (!IsPlainEnter(event) || button == nullptr || !button->isEnabled()) {
        return false;
    }
    event.accept();
    if (!event.isAutoRepeat()) {
        button->click();
    }
    return true;
}

} // namespace WindowKeys
