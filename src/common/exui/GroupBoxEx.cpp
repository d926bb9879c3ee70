#include "common/exui/GroupBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QFrame>

GroupBoxEx::GroupBoxEx()
    : ExuiControl(ControlType::GroupBoxEx, 1)
{}

QWidget* GroupBoxEx::createWidget(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

void GroupBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    const Text border = entry.Option("border");
    if (!border.IsEmpty()) {
        auto* frame = static_cast<QFrame*>(Widget());
        frame->setFrameShape(QFrame::Box);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, QColor(toQString(border)));
        frame->setPalette(palette);
    }
}
