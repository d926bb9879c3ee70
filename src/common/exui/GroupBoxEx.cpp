/*
 * A panel widget with an optional one-pixel border, whose colour travels from the layout entry
 * through ApplyLayout into the Panel that paints it. The Panel holds the only copy of the colour,
 * and BorderArgb reads it back from there.
 */
#include "common/exui/GroupBoxEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"

#include <QColor>
#include <QFrame>
#include <QPainter>

// The panel draws its border itself: a colour in the palette would pass on to the labels inside it.
class GroupBoxEx::Panel : public QFrame
{
public:
    using QFrame::QFrame;

    void setBorder(const QColor& colour)
    {
        m_border = colour;
        update();
    }
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!m_border.isValid() || m_border.alpha() == 0) {
            return;
        }
        QPainter painter(this);
        painter.setPen(QPen(m_border, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines at x + width and y + height, so a 100
        // by 40 panel needs a 99 by 39 rectangle to keep them inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // Invalid until setBorder is called, which means no border.
    QColor m_border;
};

GroupBoxEx::GroupBoxEx()
    : ExuiControl(ControlType::GroupBoxEx, 1)
{}

QWidget* GroupBoxEx::createWidget(QWidget* parent)
{
    // ApplyLayout and BorderArgb cast Widget() to Panel without a check, so this must stay the
    // type created here.
    auto* frame = new Panel(parent);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

void GroupBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    const Text border = entry.Option("border");
    // An entry without the option leaves an earlier border as it is.
    if (!border.IsEmpty()) {
        static_cast<Panel*>(Widget())->setBorder(QColor(toQString(border)));
    }
}

uint32_t GroupBoxEx::BorderArgb() const
{
    const auto* panel = static_cast<const Panel*>(Widget());
    return panel && panel->border().isValid() ? ExuiFont::ArgbFromColor(panel->border()) : 0;
}
