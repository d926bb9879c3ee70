/*
 * Paints a translucent sheet over its parent's area and keeps mouse and wheel input from reaching
 * what lies below. ApplyLayout hands the layout's colour to the inner widget, which does its own
 * painting. Whenever the control is raised, onRaised lifts the open pop-ups beside it back on top.
 */
#include "common/exui/FilterPanelEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"

#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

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
    // Accepting an event stops Qt from passing it on to the parent widget.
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
    // The base class gets the entry without its background, so the colour is applied only once, by
    // the cover's own painting.
    plain.background.reset();
    ExuiControl::ApplyLayout(plain);
    if (entry.background) {
        static_cast<Cover*>(Widget())->color = ExuiFont::ColorFromArgb(*entry.background);
    }
}

void FilterPanelEx::onRaised()
{
    QWidget* cover = Widget();
    QWidget* parent = cover->parentWidget();
    if (parent == nullptr) {
        return;
    }
    // children() runs from the bottom of the stack to the top, so raising in that order keeps the pop-ups'
    // own order among themselves.
    std::vector<QWidget*> popups;
    // Collected first and raised afterwards, because raise() reorders the very list being walked.
    // From the bottom up, a stack of P1, P2, cover becomes cover, P1, P2.
    for (QObject* child : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling == nullptr || sibling == cover || sibling->isHidden()) {
            continue;
        }
        const ExuiControl* control = FromWidget(sibling);
        if (control != nullptr && control->Widget() == sibling && control->Type() == ControlType::GroupBoxEx
            && control->StartsHidden() && control->CreationOrder() > CreationOrder()) {
            popups.push_back(sibling);
        }
    }
    for (QWidget* popup : popups) {
        popup->raise();
    }
}
