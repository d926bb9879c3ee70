#include "support/screen/ScreenSweep.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace ScreenSweep {
namespace {

bool clickable(ControlType type)
{
    switch (type) {
    case ControlType::EditBoxEx:
    case ControlType::ButtonEx:
    case ControlType::ComboBoxEx:
    case ControlType::CheckBoxEx:
    case ControlType::RadioBoxEx:
    case ControlType::CalendarBoxEx:
    case ControlType::AdvancedGridEx:
    case ControlType::TreeListEx:
    case ControlType::ToolBarEx:
    case ControlType::PageNavigBarEx:
        return true;
    default:
        return false;
    }
}

QRect global(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

std::string nameOf(const QWidget* w)
{
    if (w == nullptr) {
        return "something not of the program (the panel, a frame)";
    }
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (const ExuiControl* c = ExuiControl::FromWidget(p)) {
            return c->LayoutName().ToUtf8();
        }
    }
    return w->metaObject()->className();
}

const ExuiControl* kitControlOf(const QWidget* w)
{
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (const ExuiControl* c = ExuiControl::FromWidget(p)) {
            return c;
        }
    }
    return nullptr;
}

bool isScrollViewport(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area != nullptr && area->viewport() == w;
}

// What of `w` its parents let be seen: the part inside every parent, where a scroll box's viewport only
// hides what one can scroll to. `cutter` gets the first other parent that cuts it.
QRect seenPart(const QWidget* w, const QWidget** cutter)
{
    QRect seen = global(w);
    *cutter = nullptr;
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        const QRect area = global(p);
        if (!area.contains(seen)) {
            // A border's pixel or two under the parent's edge hides nothing a person needs.
            if (!isScrollViewport(p) && *cutter == nullptr && !area.adjusted(-2, -2, 2, 2).contains(seen)) {
                *cutter = p;
            }
            seen = seen.intersected(area);
            // Hidden whole here: by a scroll box's view (scrolled away) or by `cutter`; the parents beyond see nothing.
            if (seen.isEmpty()) {
                break;
            }
        }
        if (p->isWindow()) {
            break;
        }
    }
    return seen;
}

// A widget that lets the clicks through (a notice over a desk's bar) is never what the window finds at a point, so
// whether something lies over its text cannot be asked that way; such widgets are raised over their page.
bool passesClicksThrough(const QWidget* w)
{
    for (; w != nullptr; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            return true;
        }
    }
    return false;
}

enum class Hit
{
    Self,
    Dimmed,
    Other
};

// Why a rectangle is not where a person sees it whole: off the screen, or under the panel; empty when it is.
std::string offTheWorkArea(const QRect& rect)
{
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr || !screen->geometry().contains(rect)) {
        return "not inside the screen";
    }
    return screen->availableGeometry().contains(rect) ? std::string() : std::string("under the panel");
}

// Another window of the program whose frame (its title bar, drawn by the window manager) lies at the point.
const QWidget* frameAt(const QWidget* w, QPoint point)
{
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != w->window() && top->isVisible() && top->frameGeometry().contains(point)
            && !top->geometry().contains(point)) {
            return top;
        }
    }
    return nullptr;
}

// What a click at `point` reaches, as seen from `w`. The window system answers for the whole screen: where the
// panel or a window manager's frame is drawn, no widget of the program is found.
Hit hitAt(const QWidget* w, QPoint point, const QWidget* popup, const QWidget** found, const QRect& seen)
{
    const QWidget* hit = QApplication::widgetAt(point);
    *found = hit;
    if (hit == nullptr) {
        // Another window of the program lies over this one, its frame here: that window is checked itself.
        if (const QWidget* other = frameAt(w, point)) {
            *found = other;
            return Hit::Dimmed;
        }
        return Hit::Other;
    }
    if (hit == w || w->isAncestorOf(hit) || hit->isAncestorOf(w)) {
        return Hit::Self;
    }
    // Another window lies over this one (a window of its own, a drop-down list): that window is checked itself.
    if (hit->window() != w->window()) {
        return Hit::Dimmed;
    }
    const ExuiControl* over = kitControlOf(hit);
    const bool inPopup = popup != nullptr && (popup == w || popup->isAncestorOf(w));
    if (over != nullptr && over->Type() == ControlType::FilterPanelEx && !inPopup) {
        return Hit::Dimmed;
    }
    // The page under the state's pop-up: what the pop-up hides is not in use while it is open.
    if (popup != nullptr && !inPopup && (hit == popup || popup->isAncestorOf(hit))) {
        return Hit::Dimmed;
    }
    // A cover painted over a whole control (the hint that stands for an empty page) hides it: a person does not
    // see it there, so it is not an offender.
    const QWidget* cover = over != nullptr ? over->Widget() : nullptr;
    if (cover != nullptr && over->Type() == ControlType::LabelEx && cover->autoFillBackground()
        && cover->palette().color(cover->backgroundRole()).alpha() == 255
        && global(cover).contains(seen.adjusted(4, 4, -4, -4))) {
        return Hit::Dimmed;
    }
    return Hit::Other;
}

// The part of a label where its text is drawn.
QRect textRect(const QLabel* label)
{
    const QRect contents = label->contentsRect();
    const QFontMetrics metrics(label->font());
    int wide = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        wide = std::max(wide, metrics.horizontalAdvance(line));
    }
    wide = std::min(wide, contents.width());
    int left = contents.left();
    if (label->alignment() & Qt::AlignHCenter) {
        left += (contents.width() - wide) / 2;
    } else if (label->alignment() & Qt::AlignRight) {
        left = contents.right() + 1 - wide;
    }
    const int lines = static_cast<int>(label->text().count(QLatin1Char('\n'))) + 1;
    const int tall = std::min(contents.height(), metrics.height() * (label->wordWrap() ? 1 : lines));
    int top = contents.top();
    if (label->alignment() & Qt::AlignVCenter) {
        top += (contents.height() - tall) / 2;
    } else if (label->alignment() & Qt::AlignBottom) {
        top = contents.bottom() + 1 - tall;
    }
    return QRect(left, top, wide, tall);
}

// Whether `text` is drawn whole in the label.
bool labelFits(const QLabel* label, const QString& text)
{
    if (text.isEmpty()) {
        return true;
    }
    const QFontMetrics metrics(label->font());
    const QRect contents = label->contentsRect();
    if (label->wordWrap()) {
        const QRect needed = metrics.boundingRect(contents, int(label->alignment()) | Qt::TextWordWrap, text);
        return needed.height() <= contents.height() + 2;
    }
    int wide = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        wide = std::max(wide, metrics.horizontalAdvance(line));
    }
    return wide <= contents.width() && metrics.height() * lines.size() <= contents.height() + 6;
}

// Whether `text` is shown whole in the one-line box: one wider than the box's inside is scrolled, and the box shows
// its end ("000.00" of 1000.00) or its start.
bool lineFits(const QLineEdit* line, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(line);
    option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect inside = line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line);
    inside = inside.marginsRemoved(line->textMargins());
    // The box keeps two pixels free on either side of its text.
    return QFontMetrics(line->font()).horizontalAdvance(text) <= inside.width() - 4;
}

// Whether the caption of a label, button or check box is drawn whole.
bool captionFits(const QWidget* w, QString* text)
{
    const QFontMetrics metrics(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        *text = label->text();
        return labelFits(label, *text);
    }
    if (qobject_cast<const QCheckBox*>(w) != nullptr || qobject_cast<const QRadioButton*>(w) != nullptr) {
        *text = static_cast<const QAbstractButton*>(w)->text();
        return text->isEmpty() || w->sizeHint().width() <= w->width() + 2;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        *text = button->text();
        return text->isEmpty() || metrics.horizontalAdvance(*text) <= w->width() - 4;
    }
    return true;
}

void checkGrid(const AdvancedGridEx& grid, std::vector<Offender>& found)
{
    const QWidget* target = GridInspector::MouseTarget(grid);
    if (target == nullptr) {
        return;
    }
    for (const GridInspector::CutText& cut : GridInspector::CutTexts(grid)) {
        // An element given no size is not drawn at all (the record view's remove button): nothing to read.
        if (cut.box.isEmpty()) {
            continue;
        }
        const QRect box(target->mapToGlobal(cut.box.topLeft()), cut.box.size());
        found.push_back(
            {grid.LayoutName().ToUtf8(),
             "cell text cut (row " + std::to_string(cut.row) + ", column " + std::to_string(cut.column) + ")",
             box,
             cut.text.ToUtf8()});
    }
}

void checkControl(const QWidget* w,
                  const ExuiControl& c,
                  const QWidget* popup,
                  const TakesClicks& takesClicks,
                  std::vector<Offender>& found)
{
    const std::string name = c.LayoutName().ToUtf8();
    const QRect rect = global(w);
    const bool clicks = (clickable(c.Type()) || (takesClicks && takesClicks(c))) && w->isEnabled();
    if (clicks && rect.isEmpty()) {
        found.push_back({name, "clickable but empty", rect, {}});
        return;
    }
    const QWidget* cutter = nullptr;
    const QRect seen = seenPart(w, &cutter);
    if (seen.isEmpty()) {
        // Scrolled out of its box, one scrolls to it; a parent that is no scroll box (the window's foot) hides it
        // for good.
        QString caption;
        captionFits(w, &caption);
        if (cutter != nullptr && !rect.isEmpty() && (clicks || !caption.isEmpty())) {
            found.push_back({name, "cut off whole by " + nameOf(cutter), rect, caption.toStdString()});
        }
        return;
    }
    const QWidget* hit = nullptr;
    // Where a click finds the control: its centre, or the middle of what a scroll box shows of it.
    const QPoint middle = seen.contains(rect.center()) ? rect.center() : seen.center();
    const Hit centre = hitAt(w, middle, popup, &hit, seen);
    if (centre == Hit::Dimmed) {
        return;
    }
    if (clicks) {
        // A scroll box hides what one scrolls to; what it shows must lie on the screen, above its panel (a tall
        // grid's centre may lie below the screen's foot).
        if (const std::string off = offTheWorkArea(seen); !off.empty()) {
            found.push_back({name, off, rect, {}});
        } else if (cutter != nullptr) {
            found.push_back({name, "cut by " + nameOf(cutter), rect, {}});
        } else if (centre == Hit::Other) {
            found.push_back({name, "covered by " + nameOf(hit), rect, {}});
        }
    }
    QString text;
    const auto* label = qobject_cast<const QLabel*>(w);
    const QRect drawnText = label != nullptr ? textRect(label).translated(rect.topLeft()) : rect;
    if (!captionFits(w, &text)) {
        found.push_back({name, "text cut", rect, text.toStdString()});
    } else if (!text.isEmpty() && cutter != nullptr && !clicks && !seen.adjusted(-2, -2, 2, 2).contains(drawnText)) {
        found.push_back({name, "text cut by " + nameOf(cutter), drawnText, text.toStdString()});
    } else if (label != nullptr && !text.isEmpty() && !passesClicksThrough(w) && drawnText.intersects(seen)) {
        // A label whose text a scroll box shows none of (the box scrolled to the lines above it) has nothing drawn
        // to cover; one scrolls to it.
        const QRect drawn = drawnText.intersected(seen);
        for (const QPoint& p : {QPoint(drawn.left() + 2, drawn.center().y()),
                                drawn.center(),
                                QPoint(drawn.right() - 2, drawn.center().y())}) {
            if (hitAt(w, p, popup, &hit, seen) == Hit::Other) {
                found.push_back({name, "text overlapped by " + nameOf(hit), drawn, text.toStdString()});
                break;
            }
        }
    }
    if (c.Type() == ControlType::ToolBarEx) {
        for (const QToolButton* item : w->findChildren<const QToolButton*>()) {
            const QFontMetrics metrics(item->font());
            if (item->isVisible() && metrics.horizontalAdvance(item->text()) > item->width() - 4) {
                found.push_back({name, "bar item text cut", global(item), item->text().toStdString()});
            }
        }
    }
    if (c.Type() == ControlType::AdvancedGridEx) {
        checkGrid(static_cast<const AdvancedGridEx&>(c), found);
    }
}

// A window of plain widgets (the report designer, the print window): the buttons, boxes and lists one uses in it
// are named by their class and caption, and must lie on the screen, uncut and uncovered; captions are whole and no
// label's text lies under another widget.
void checkPlainWidget(const QWidget* w, std::vector<Offender>& found)
{
    const bool uses = qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr
                      || qobject_cast<const QComboBox*>(w) != nullptr
                      || qobject_cast<const QAbstractItemView*>(w) != nullptr;
    if (!uses && qobject_cast<const QLabel*>(w) == nullptr) {
        return;
    }
    std::string name = w->metaObject()->className();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button != nullptr && !button->text().isEmpty()) {
        name += " " + button->text().toStdString();
    } else if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr) {
        name += " " + label->text().toStdString();
    }
    const QRect rect = global(w);
    const QWidget* cutter = nullptr;
    const QRect seen = seenPart(w, &cutter);
    if (seen.isEmpty()) {
        if (cutter != nullptr && uses && !rect.isEmpty()) {
            found.push_back({name, "cut off whole by " + nameOf(cutter), rect, {}});
        }
        return;
    }
    if (uses) {
        const QWidget* hit = QApplication::widgetAt(seen.contains(rect.center()) ? rect.center() : seen.center());
        if (const std::string off = offTheWorkArea(seen); !off.empty()) {
            found.push_back({name, off, rect, {}});
        } else if (cutter != nullptr) {
            found.push_back({name, "cut by " + nameOf(cutter), rect, {}});
        } else if (hit == nullptr || !(hit == w || w->isAncestorOf(hit) || hit->isAncestorOf(w))) {
            found.push_back({name, "covered by " + nameOf(hit), rect, {}});
        }
    }
    QString text;
    if (!captionFits(w, &text)) {
        found.push_back({name, "text cut", rect, text.toStdString()});
    } else if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && !text.isEmpty()) {
        const QRect drawn = textRect(label).translated(rect.topLeft());
        for (const QPoint& p : {QPoint(drawn.left() + 2, drawn.center().y()),
                                drawn.center(),
                                QPoint(drawn.right() - 2, drawn.center().y())}) {
            const QWidget* hit = QApplication::widgetAt(p);
            if (hit != w && !w->isAncestorOf(hit)) {
                found.push_back({name, "text overlapped by " + nameOf(hit), drawn, text.toStdString()});
                break;
            }
        }
    }
}

// Every window lies on the screen above its panel, frame and all: its title bar and close button where a person
// reaches them. Lists that drop down and tips have no frame; they too stay off the panel.
void checkWindowFrame(const QWidget* top, std::vector<Offender>& found)
{
    const QRect frame = top->frameGeometry();
    if (const std::string off = offTheWorkArea(frame); !off.empty()) {
        found.push_back({nameOf(top), "frame " + off, frame, top->windowTitle().toStdString()});
    }
}

// The state's pop-up (an in-window box over its dimmed page) is seen whole, border and foot: inside its parents and
// on the screen above the panel.
void checkPopup(const QWidget* popup, std::vector<Offender>& found)
{
    const QWidget* cutter = nullptr;
    const QRect rect = global(popup);
    const QRect seen = seenPart(popup, &cutter);
    const std::string name = nameOf(popup);
    if (cutter != nullptr) {
        found.push_back({name, "pop-up cut by " + nameOf(cutter), rect, {}});
    } else if (const std::string off = offTheWorkArea(seen); !off.empty()) {
        found.push_back({name, "pop-up " + off, rect, {}});
    }
}

} // namespace

std::vector<Offender> Check(const QWidget* popup, const TakesClicks& takesClicks)
{
    std::vector<Offender> found;
    if (popup != nullptr && popup->isVisible()) {
        checkPopup(popup, found);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        checkWindowFrame(top, found);
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (const QWidget* w : widgets) {
            const ExuiControl* c = ExuiControl::FromWidget(w);
            if (kitControlOf(w) == nullptr && w->isVisible()) {
                checkPlainWidget(w, found);
                continue;
            }
            if (c == nullptr || c->Widget() != w || !w->isVisible() || c->Type() == ControlType::WindowBoxEx) {
                continue;
            }
            checkControl(w, *c, popup, takesClicks, found);
        }
    }
    return found;
}

std::string Describe(const Offender& offender)
{
    const QRect& r = offender.rect;
    std::string line = offender.control + " [" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " "
                       + std::to_string(r.width()) + "x" + std::to_string(r.height()) + "] " + offender.fault;
    if (!offender.text.empty()) {
        line += " \"" + offender.text + "\"";
    }
    return line;
}

std::vector<Offender> WideTextsCut(const Widen& widen)
{
    std::vector<Offender> found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        for (const QWidget* w : top->findChildren<QWidget*>()) {
            const ExuiControl* c = ExuiControl::FromWidget(w);
            if (c == nullptr || c->Widget() != w || !w->isVisible()) {
                continue;
            }
            const QWidget* cutter = nullptr;
            if (seenPart(w, &cutter).isEmpty()) {
                continue;
            }
            const std::string name = c->LayoutName().ToUtf8();
            const QRect rect = global(w);
            const auto wide = [&](const QString& shown) { return widen(*c, shown); };
            if (c->Type() == ControlType::AdvancedGridEx) {
                const auto& grid = static_cast<const AdvancedGridEx&>(*c);
                const QWidget* target = GridInspector::MouseTarget(grid);
                for (const GridInspector::CutText& cut : GridInspector::CutTexts(grid, wide)) {
                    found.push_back({name,
                                     "cell text would be cut (row " + std::to_string(cut.row) + ", column "
                                         + std::to_string(cut.column) + ")",
                                     QRect(target->mapToGlobal(cut.box.topLeft()), cut.box.size()),
                                     cut.text.ToUtf8()});
                }
                continue;
            }
            const auto* line = qobject_cast<const QLineEdit*>(w);
            if (line == nullptr) {
                line = w->findChild<const QLineEdit*>();
            }
            const auto* label = qobject_cast<const QLabel*>(w);
            const auto* button = qobject_cast<const QPushButton*>(w);
            const QString shown = line != nullptr     ? line->text()
                                  : label != nullptr  ? label->text()
                                  : button != nullptr ? button->text()
                                                      : QString();
            const QString text = (line != nullptr || label != nullptr || button != nullptr) ? wide(shown) : QString();
            if (text.isEmpty()) {
                continue;
            }
            const bool fits = line != nullptr ? lineFits(line, text)
                              : label != nullptr
                                  ? labelFits(label, text)
                                  : QFontMetrics(button->font()).horizontalAdvance(text) <= button->width() - 4;
            if (!fits) {
                found.push_back({name, "text would be cut", rect, text.toStdString()});
            }
        }
    }
    return found;
}

std::vector<Offender> RunTogetherTexts(const AdvancedGridEx& grid, int gap)
{
    std::vector<Offender> found;
    const QWidget* target = GridInspector::MouseTarget(grid);
    if (target == nullptr) {
        return found;
    }
    const auto [first, last] = GridInspector::RowsInView(grid);
    const int columns = GridInspector::ColumnCount(grid);
    for (int row = std::max(first, 0); row <= last; ++row) {
        // The drawn text of the last shown column to the left, and that column.
        std::optional<QRect> before;
        int beforeColumn = -1;
        for (int column = 0; column < columns; ++column) {
            if (GridInspector::ColumnWidth(grid, column) <= 0) {
                continue;
            }
            const std::optional<QRect> drawn = GridInspector::ElementTextRect(grid, row, column, 0);
            if (drawn && before && drawn->left() - before->right() - 1 < gap) {
                const QRect both = before->united(*drawn);
                found.push_back({grid.LayoutName().ToUtf8(),
                                 "cell texts run together (row " + std::to_string(row) + ", columns "
                                     + std::to_string(beforeColumn) + " and " + std::to_string(column) + ")",
                                 QRect(target->mapToGlobal(both.topLeft()), both.size()),
                                 (GridInspector::ElementText(grid, row, beforeColumn, 0)
                                  + GridInspector::ElementText(grid, row, column, 0))
                                     .ToUtf8()});
            }
            before = drawn;
            beforeColumn = column;
        }
    }
    return found;
}

FootReach PageFootReach(const QWidget* pages, int above)
{
    FootReach reach;
    const QWidget* window = pages->window();
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    const int pagesTop = pages->mapToGlobal(QPoint(0, 0)).y();
    reach.foot = inside.bottom() + 1;
    reach.row = inside.bottom() - above;
    const auto onPage = [pages](const QPoint& at) {
        const QWidget* hit = QApplication::widgetAt(at);
        const ExuiControl* control = hit != nullptr ? kitControlOf(hit) : nullptr;
        return control != nullptr && control->Widget() != pages && pages->isAncestorOf(hit);
    };
    constexpr int kStep = 4;
    int samples = 0;
    int band = 0;
    int gapStart = -1;
    const auto closeGap = [&](int x) {
        if (gapStart >= 0) {
            reach.gaps += (reach.gaps.empty() ? "" : " ") + std::to_string(gapStart) + "-" + std::to_string(x);
            gapStart = -1;
        }
    };
    for (int x = inside.left() + 1; x < inside.right(); x += kStep) {
        ++samples;
        bool higher = false;
        if (!onPage(QPoint(x, reach.row))) {
            // Empty at the foot: a band when the page shows something higher up at this x, not a part of the page
            // left empty from its top (a gutter between columns, a side with no column).
            for (int y = reach.row - kStep; y > pagesTop && !higher; y -= kStep) {
                higher = onPage(QPoint(x, y));
            }
        }
        if (higher) {
            ++band;
            if (gapStart < 0) {
                gapStart = x;
            }
        } else {
            closeGap(x - kStep);
        }
    }
    closeGap(inside.right());
    reach.band = samples > 0 ? static_cast<double>(band) / samples : 0;
    return reach;
}

} // namespace ScreenSweep
