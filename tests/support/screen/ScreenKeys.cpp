/*
 * Sends Qt test events to whichever widget of this process has the focus, so a window has to be
 * made active first. With no focused widget, typing and pressing end silently, without telling the
 * caller. Tool bar items are only located; the click itself is left to the caller.
 */
#include "support/screen/ScreenKeys.h"

#include "common/exui/ExuiControl.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace ScreenKeys {

bool Activate(QWidget* window)
{
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window);
}

void Type(const QString& text, const std::function<void()>& between)
{
    for (const QChar c : text) {
        // Asked anew for each character, because a key or `between` may move the focus: the rest
        // then goes to the new widget.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            return;
        }
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(target, &commit);
        }
        if (between) {
            between();
        } else {
            QTest::qWait(0);
        }
    }
}

void Press(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (QWidget* target = QApplication::focusWidget()) {
        QTest::keyClick(target, static_cast<Qt::Key>(qtKey), modifiers);
    }
}

QPoint BarItem(const ExuiControl& bar, const QString& caption)
{
    const QWidget* widget = bar.Widget();
    if (widget == nullptr) {
        return {-1, -1};
    }
    for (const QToolButton* button : widget->findChildren<QToolButton*>()) {
        // Captions are spaced out on the bar ("患  者"); a person reads the word.
        QString shown = button->text();
        // Only the shown text loses its spaces, so `caption` must come without them: "患者" finds "患
        // 者".
        shown.remove(QLatin1Char(' '));
        if (shown == caption && button->isVisible()) {
            return button->mapToGlobal(button->rect().center());
        }
    }
    return {-1, -1};
}

} // namespace ScreenKeys
