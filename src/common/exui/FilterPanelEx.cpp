#include "common/exui/FilterPanelEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"

#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

class FilterPanelEx::Cover : public QWidget
{
public:
    explicit Cover(QWidget* parent)
        : QWidget(parent)
    {}
    QColor color{0, 0, 0, 128};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color);
    }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

FilterPanelEx::FilterPanelEx()
    : ExuiControl(ControlType::FilterPanelEx, 1)
{}

QWidget* FilterPanelEx::createWidget(QWidget* parent)
{
    return new Cover(parent);
}

void FilterPanelEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiLayoutEntry plain = entry;
    plain.background.reset();
    ExuiControl::ApplyLayout(plain);
    if (entry.background) {
        static_cast<Cover*>(Widget())->color = ExuiFont::ColorFromArgb(*entry.background);
    }
}
