/*
 * Nudges a control's widget sideways and back, and counts the nudges asked for. The queue is a
 * named animation group owned by the widget and the count is a dynamic property on it, so both
 * live and die with the widget. A call from another thread is posted to the widget's thread, where
 * play appends the nudge and starts the group if it is idle.
 */
#include "common/exui/WindowAnimation.h"

#include "common/exui/ExuiControl.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QThread>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kGroupName = "exuiWindowAnimation";
const char* const kCountProperty = "exuiWindowAnimationCount";

void play(QWidget* widget, int32_t durationMs, int32_t offset)
{
    // Counted when queued, not when finished; a call from another thread counts once its posted
    // call runs.
    widget->setProperty(kCountProperty, widget->property(kCountProperty).toInt() + 1);
    auto* group = widget->findChild<QSequentialAnimationGroup*>(QString::fromLatin1(kGroupName));
    if (!group) {
        group = new QSequentialAnimationGroup(widget);
        group->setObjectName(QString::fromLatin1(kGroupName));
        // Emptied at the end, or the next start would replay the old nudges.
        QObject::connect(group, &QAbstractAnimation::finished, group, [group] { group->clear(); });
    }
    // The resting place is where the control stands before the first queued nudge.
    const QPoint home = group->animationCount() > 0
                            ? static_cast<QPropertyAnimation*>(group->animationAt(0))->startValue().toPoint()
                            : widget->pos();
    auto* nudge = new QPropertyAnimation(widget, "pos");
    nudge->setDuration(std::max(durationMs, 0));
    nudge->setStartValue(home);
    // With home at x 100 and offset 8, x goes 100, 108, 100; a negative offset goes left first.
    nudge->setKeyValueAt(0.5, home + QPoint(offset, 0));
    nudge->setEndValue(home);
    nudge->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(nudge);
    // A running group reaches the added nudge in its turn.
    if (group->state() != QAbstractAnimation::Running) {
        group->start();
    }
}

} // namespace

void PlayWindowAnimationEx(ExuiControl& control,
                           int32_t durationMs,
                           int32_t offset,
                           int32_t /*frameRate*/,
                           int32_t /*style*/,
                           int32_t /*shape1*/,
                           int32_t /*shape2*/,
                           int32_t /*shape3*/,
                           int32_t /*shape4*/,
                           int32_t /*shape5*/)
{
    QWidget* widget = control.Widget();
    if (!widget) {
        return;
    }
    if (QThread::currentThread() != widget->thread()) {
        // With the widget as context, Qt drops the posted call if the widget is destroyed first.
        QMetaObject::invokeMethod(
            widget, [widget, durationMs, offset] { play(widget, durationMs, offset); }, Qt::QueuedConnection);
        return;
    }
    play(widget, durationMs, offset);
}

int32_t WindowAnimationCount(const ExuiControl& control)
{
    const QWidget* widget = control.Widget();
    return widget ? widget->property(kCountProperty).toInt() : 0;
}
