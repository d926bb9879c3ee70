/*
 * Drives controls and windows from a test by handing Qt events to the widgets behind them. Input
 * is delivered before the call returns, so direct results can be checked at once; what comes later
 * through the event loop is awaited with WaitFor, which handles events meanwhile. A message box
 * blocks the code that opens it, so AnswerNextMessageBox has to be called beforehand.
 */
#include "support/ui/ExuiTestDriver.h"

#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiLayout.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>
#include <optional>

namespace {

// An editable combo takes its text in an inner line edit, so keys and text go there.
QWidget* inputWidget(ExuiControl& control)
{
    QWidget* w = control.Widget();
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) {
        return combo->lineEdit();
    }
    return w;
}

} // namespace

namespace ExuiTestDriver {

ExuiControl* Find(const ExuiWindow& window, const char* layoutName)
{
    ExuiControl* control = window.Find(Text(layoutName));
    if (!control) {
        // Records a failure without ending the test, so the caller still gets null.
        ADD_FAILURE() << "no control named " << layoutName;
    }
    return control;
}

bool BuildFromJson(ExuiWindow& window, const char* json, Text* error)
{
    const std::optional<ExuiLayout> layout = ExuiLayout::Parse(json, error);
    return layout.has_value() && window.Build(*layout, error);
}

bool ShowAndActivate(QWidget* top)
{
    top->show();
    top->activateWindow();
    return QTest::qWaitForWindowExposed(top) && QTest::qWaitForWindowActive(top);
}

void ClickWidget(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void Click(ExuiControl& control)
{
    QWidget* w = control.Widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        // A scroll area gets its mouse input through its viewport, and QTest sends the click to
        // exactly the widget it is given.
        w = area->viewport();
    }
    ClickWidget(w);
}

void TypeCommitted(ExuiControl& control, const Text& text)
{
    QWidget* target = inputWidget(control);
    target->setFocus(Qt::OtherFocusReason);
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length())));
    QApplication::sendEvent(target, &event);
}

void PressKey(ExuiControl& control, int qtKey)
{
    QTest::keyClick(inputWidget(control), static_cast<Qt::Key>(qtKey));
}

void TurnWheel(QWidget* widget, const QPoint& at, int notches)
{
    // Qt counts 120 per wheel notch, and a negative y is a turn towards the person: 2 notches give
    // -240, which scrolls down.
    QWheelEvent wheel(QPointF(at),
                      QPointF(widget->mapToGlobal(at)),
                      QPoint(),
                      QPoint(0, -120 * notches),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    // Marks the event as coming from the window system. notify is called directly because
    // sendEvent would clear the mark.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
}

// Given a widget's window, Qt itself finds the widget under the point.
void TurnWheelInWindow(QWindow* window, const QPointF& at, int notches)
{
    QWheelEvent wheel(at,
                      window->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, -120 * notches),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(window, &wheel);
}

void AnswerNextMessageBox(int32_t index)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, index] {
        QWidget* modal = MessageBox::Front();
        if (!modal || modal->objectName() != QLatin1String(MessageBox::kObjectName)) {
            return;
        }
        auto* box = static_cast<QMessageBox*>(modal);
        // Stopped before the click, which may run code that opens another box; this answer is for
        // one box only.
        timer->stop();
        timer->deleteLater();
        const QList<QAbstractButton*> buttons = box->buttons();
        // In a box with two buttons, index 1 clicks the second, while 2 or -1 closes the box.
        if (index >= 0 && index < buttons.size()) {
            // The box lists its buttons in the order they were added.
            buttons[index]->click();
        } else {
            box->close();
        }
    });
    timer->start();
}

bool WaitFor(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

int NoticesContaining(const Text& piece)
{
    int count = 0;
    for (const Notification::Shown& shown : Notification::Open()) {
        // A notice counts once, however often the piece occurs in it.
        count += shown.text.Contains(piece) ? 1 : 0;
    }
    return count;
}

} // namespace ExuiTestDriver
