/*
 * Finds a notice on the screen by its text and names what of its window lies beneath it. Covered
 * takes the panel from panelHolding and hands each visible widget of the same window to lookAt,
 * which picks the part that counts by the type of control. foundIn then asks the window system
 * whether that part is really there under the notice. The rectangles compared are in screen
 * coordinates, so they can be intersected directly. Nothing is kept between calls: the answer
 * holds for the moment of the call.
 */
#include "support/screen/NoticeCover.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ControlType.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

QRect global(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The part of `widget` its parents let be seen.
QRect seen(const QWidget* widget)
{
    // Each parent cuts the rectangle further. A widget from 550 to 650 in a parent that ends at
    // 600 keeps 550 to 600, and one scrolled out altogether comes out empty.
    QRect rect = global(widget);
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        rect &= global(parent);
    }
    return rect;
}

std::string nameOf(const ExuiControl& control)
{
    return control.LayoutName().ToUtf8();
}

// The rows of a list drawn from its top, its header among them, as far as its view reaches.
QRect rowsDrawn(const AdvancedGridEx& grid)
{
    const QWidget* view = GridInspector::MouseTarget(grid);
    if (view == nullptr) {
        return {};
    }
    int height = 0;
    // The loop stops once the view is full, so a long list is not measured to its end. In a view
    // 300 high with rows of 40, five rows give 200, while twenty stop after the eighth at 320,
    // which is cut to 300 below.
    for (int row = 0; row < GridInspector::RowCount(grid) && height < view->height(); ++row) {
        height += GridInspector::RowHeight(grid, row);
    }
    const QRect rows(view->mapToGlobal(QPoint(0, 0)), QSize(view->width(), std::min(height, view->height())));
    return rows & seen(view);
}

// Whether what the window system finds at some point of `part` (on the screen, under the notice, which takes no
// click) is `widget` or lies inside it: a control another one covers, or one a panel hides, is not read there.
bool foundIn(const QWidget* widget, const QRect& part)
{
    if (part.isEmpty()) {
        return false;
    }
    // Nine points are tried: corners, middles of the edges and the centre. The width less one
    // keeps the last point inside: from left 10 with width 101 they are 10, 60 and 110. One hit is
    // enough.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QPoint at(part.left() + (part.width() - 1) * i / 2, part.top() + (part.height() - 1) * j / 2);
            const QWidget* hit = QApplication::widgetAt(at);
            if (hit != nullptr && (hit == widget || widget->isAncestorOf(hit))) {
                return true;
            }
        }
    }
    return false;
}

void lookAt(const QWidget* widget, const QRect& notice, std::vector<std::string>& covered)
{
    const ExuiControl* control = ExuiControl::FromWidget(widget);
    // Only a control's own widget goes on. The walk in Covered also meets the widgets inside a
    // control, and those must not name it again.
    if (control == nullptr || control->Widget() != widget) {
        return;
    }
    const QRect shown = seen(widget);
    if (!shown.intersects(notice)) {
        return;
    }
    switch (control->Type()) {
    case ControlType::AdvancedGridEx:
        if (foundIn(widget, rowsDrawn(static_cast<const AdvancedGridEx&>(*control)) & notice)) {
            covered.push_back(nameOf(*control) + " rows");
        }
        return;
    case ControlType::ToolBarEx:
        for (const QAbstractButton* item : widget->findChildren<const QAbstractButton*>()) {
            if (item->isVisible() && foundIn(item, seen(item) & notice)) {
                covered.push_back(nameOf(*control) + " item " + item->text().toStdString());
            }
        }
        return;
    case ControlType::EditBoxEx:
    case ControlType::ButtonEx:
    case ControlType::ComboBoxEx:
    case ControlType::CheckBoxEx:
    case ControlType::RadioBoxEx:
    case ControlType::CalendarBoxEx:
    case ControlType::PageNavigBarEx:
        if (foundIn(widget, shown & notice)) {
            covered.push_back(nameOf(*control));
        }
        return;
    case ControlType::LabelEx:
        if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
            // Only the place of the words counts, measured with the label's own alignment and
            // wrapping: a label 400 wide with a word of 60 is covered only where that word stands.
            // Text too long for the label is measured beyond its edges, so it is cut to the
            // contents first.
            const QRect text = label->contentsRect().intersected(label->fontMetrics().boundingRect(
                label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, label->text()));
            if (foundIn(widget, QRect(label->mapToGlobal(text.topLeft()), text.size()) & shown & notice)) {
                covered.push_back(nameOf(*control) + " text " + label->text().toStdString());
            }
        }
        return;
    default:
        return;
    }
}

const QWidget* panelHolding(const std::string& part)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (const QWidget* panel : top->findChildren<QWidget*>(QStringLiteral("exuiNotification"))) {
            const QWidget* text = panel->findChild<QWidget*>(QStringLiteral("exuiNotificationText"));
            // The first visible match wins, so `part` should fit one notice only; an empty `part`
            // fits every text.
            if (panel->isVisible() && text != nullptr
                && text->property("text").toString().toStdString().find(part) != std::string::npos) {
                return panel;
            }
        }
    }
    return nullptr;
}

} // namespace

namespace NoticeCover {

QRect Drawn(const std::string& part)
{
    const QWidget* panel = panelHolding(part);
    return panel != nullptr ? global(panel) : QRect();
}

// An empty answer has two meanings, no such notice or nothing beneath it. Drawn tells them apart.
std::string Covered(const std::string& part)
{
    std::vector<std::string> covered;
    const QWidget* panel = panelHolding(part);
    if (panel == nullptr) {
        return {};
    }
    const QRect notice = global(panel);
    for (const QWidget* widget : panel->window()->findChildren<const QWidget*>()) {
        if (widget->isVisible()) {
            lookAt(widget, notice, covered);
        }
    }
    std::string joined;
    for (const std::string& one : covered) {
        joined += (joined.empty() ? "" : "、") + one;
    }
    return joined;
}

} // namespace NoticeCover
