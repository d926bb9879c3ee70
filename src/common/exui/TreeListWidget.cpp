/*
 * Keeps a flat list of items whose levels make it a tree, and paints, scrolls and hit-tests it.
 * Changes to items, heights or expansion mark the shown heights stale; rows() recomputes them
 * before the next reader uses them, so geometry must go through rows() and not m_rows. Changes to
 * what is shown end in Changed, which refreshes at once or, under a redraw lock, leaves one
 * refresh for the last unlock. Mouse events find their item through the same row offsets that
 * painting uses.
 */
#include "common/exui/TreeListWidget.h"

#include "common/exui/ElementPainter.h"
#include "common/exui/ScrollBarLook.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <climits>

namespace {

const QColor kBackground(0xFF, 0xFF, 0xFF);
const QColor kCurrentItem = QColor::fromRgb(ElementPainter::PickedRowShading());
const QColor kExpander(0x90, 0x90, 0x90);
// Pixels per level. Painting and the tooltip test shift elements by the same amount, so that the
// pointer is matched to the place where the text was drawn.
constexpr int kIndent = 16;
constexpr int kCaptionMargin = 10;

} // namespace

TreeListWidget::TreeListWidget(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // There is no sideways scrolling, so an item wider than the viewport is cut at its right edge.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(20);
    ScrollBarLook::Apply(*this);
}

TreeListWidget::~TreeListWidget() = default;

int TreeListWidget::InsertItem(int index, const QString& caption, uint32_t colour, int width, int height, int level)
{
    if (index < 0 || index > ItemCount()) {
        index = ItemCount();
    }
    TreeItem item;
    item.caption = caption;
    item.colour = colour;
    item.width = std::max(width, 0);
    item.height = std::max(height, 0);
    item.level = std::max(level, 0);
    m_items.insert(m_items.begin() + index, std::move(item));
    // m_rows must keep one entry per item in the same order as m_items. The 0 is a placeholder
    // until updateShownHeights sets the real height.
    m_rows.Insert(index, 1, 0);
    // The current item keeps pointing at the same item: with 3 current, an insert at 3 or before
    // makes it 4. With none current, -1 is below any index and stays.
    if (m_current >= index) {
        ++m_current;
    }
    m_heightsStale = true;
    Changed();
    return index;
}

void TreeListWidget::DeleteItems(int index, int count)
{
    // For -1 the given count is ignored. On an empty list the next check then returns, as index 0
    // is already past the end.
    if (index == -1) {
        index = 0;
        count = ItemCount();
    }
    if (index < 0 || index >= ItemCount() || count <= 0) {
        return;
    }
    // A count that reaches past the end is cut: of 10 items, 5 from index 8 deletes 2.
    count = std::min(count, ItemCount() - index);
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    m_rows.Remove(index, count);
    // Deleting 2 items from index 1 moves a current item 5 to 3, while a current item 1 or 2 is
    // deleted itself and leaves none. An item before the range is not touched.
    if (m_current >= index + count) {
        m_current -= count;
    } else if (m_current >= index) {
        m_current = -1;
    }
    m_heightsStale = true;
    Changed();
}

bool TreeListWidget::SetItemHeight(int index, int height)
{
    if (!IsItem(index)) {
        return false;
    }
    m_items[static_cast<size_t>(index)].height = std::max(height, 0);
    m_heightsStale = true;
    Changed();
    return true;
}

// Only the next item needs a look, because children directly follow their parent. The index itself
// must be valid; only index + 1 is checked.
bool TreeListWidget::HasChildren(int index) const
{
    return IsItem(index + 1) && Item(index + 1).level > Item(index).level;
}

bool TreeListWidget::SetExpanded(int index, bool expanded)
{
    if (!IsItem(index)) {
        return false;
    }
    // The flag is kept for items without children too, and takes effect once deeper items follow.
    // The flags of the descendants stay as they are, so reopening a branch brings back its inner
    // state.
    m_items[static_cast<size_t>(index)].expanded = expanded;
    m_heightsStale = true;
    Changed();
    return true;
}

bool TreeListWidget::IsShown(int index) const
{
    if (!IsItem(index)) {
        return false;
    }
    // Walks back to each nearest item with a lower level, which is the next ancestor. For levels
    // 0, 1, 2, 2 and index 3, item 2 is passed over as a sibling, then items 1 and 0 are checked,
    // and level 0 ends the walk. An item of height 0 still counts as shown here.
    int level = Item(index).level;
    for (int i = index - 1; i >= 0 && level > 0; --i) {
        const TreeItem& item = Item(i);
        if (item.level < level) {
            if (!item.expanded) {
                return false;
            }
            level = item.level;
        }
    }
    return true;
}

const RowOffsets& TreeListWidget::rows() const
{
    if (m_heightsStale) {
        updateShownHeights();
    }
    return m_rows;
}

// One pass over every item: a change marks the heights stale and the next reader pays once, so a fill of n
// items costs n, not n times n.
void TreeListWidget::updateShownHeights() const
{
    m_heightsStale = false;
    // For levels 0, 1, 2, 1 with item 1 collapsed, hiddenBelow becomes 1, item 2 is hidden, and
    // item 3 lifts the limit as its level is not deeper. Collapsed items inside a hidden branch
    // don't alter the limit, so the outer one holds to the end of the branch.
    int hiddenBelow = INT_MAX; // items deeper than this level are hidden
    for (int i = 0; i < ItemCount(); ++i) {
        const TreeItem& item = Item(i);
        bool hidden = item.level > hiddenBelow;
        if (!hidden) {
            hiddenBelow = INT_MAX;
            if (!item.expanded) {
                hiddenBelow = item.level;
            }
        }
        // The item's own height stays in m_items; only the offsets get 0, so it comes back
        // unchanged when the branch opens.
        m_rows.SetHeight(i, hidden ? 0 : item.height);
    }
}

void TreeListWidget::SetCurrentItem(int index)
{
    m_current = IsItem(index) ? index : -1;
    Changed();
}

int TreeListWidget::InsertElements(int position, int count)
{
    if (count <= 0) {
        return -1;
    }
    if (position < 0 || position > static_cast<int>(m_styles.size())) {
        position = static_cast<int>(m_styles.size());
    }
    m_styles.insert(m_styles.begin() + position, static_cast<size_t>(count), ElementStyle{});
    // Contents must move along with their styles: after inserting 1 style at 0, what an item held
    // as element 0 is its element 1. Lists that end at or before the position have nothing to move
    // and stay short until Element grows them.
    for (TreeItem& item : m_items) {
        if (static_cast<int>(item.elements.size()) > position) {
            item.elements.insert(item.elements.begin() + position, static_cast<size_t>(count), ElementData{});
        }
    }
    return position;
}

ElementStyle* TreeListWidget::Style(int element)
{
    if (element < 0 || element >= static_cast<int>(m_styles.size())) {
        return nullptr;
    }
    // The pointer goes into the vector, so it must not be kept across InsertElements.
    return &m_styles[static_cast<size_t>(element)];
}

ElementData* TreeListWidget::Element(int item, int element)
{
    if (!IsItem(item) || element < 0 || element >= static_cast<int>(m_styles.size())) {
        return nullptr;
    }
    ElementList& elements = m_items[static_cast<size_t>(item)].elements;
    // The list grows to the full number of styles at once, which may move its contents: pointers
    // taken earlier from this item are then invalid.
    if (static_cast<int>(elements.size()) <= element) {
        elements.resize(m_styles.size());
    }
    return &elements[static_cast<size_t>(element)];
}

const ElementData* TreeListWidget::FindElement(int item, int element) const
{
    if (!IsItem(item) || element < 0 || element >= static_cast<int>(Item(item).elements.size())) {
        return nullptr;
    }
    return &Item(item).elements[static_cast<size_t>(element)];
}

void TreeListWidget::Changed()
{
    // While locked, any number of changes leaves just this mark, and the last UnlockUpdate does
    // one refresh for them.
    if (m_lockCount > 0) {
        m_stale = true;
        return;
    }
    refreshNow();
}

void TreeListWidget::LockUpdate()
{
    ++m_lockCount;
}

void TreeListWidget::UnlockUpdate()
{
    if (m_lockCount == 0) {
        return;
    }
    // After two locks the first unlock only lowers the count to 1; the second refreshes, and only
    // if something changed meanwhile. An unlock without a lock returned above, so the count can't
    // go negative.
    if (--m_lockCount == 0 && m_stale) {
        refreshNow();
    }
}

void TreeListWidget::SetDisplayStyle(int flags)
{
    m_displayStyle = flags;
    Changed();
}

void TreeListWidget::refreshNow()
{
    m_stale = false;
    updateScrollBars();
    viewport()->update();
}

void TreeListWidget::updateScrollBars()
{
    const int height = viewport()->height();
    verticalScrollBar()->setPageStep(height);
    // The range ends where the last row touches the bottom: a total of 500 in a viewport of 200
    // gives 0 to 300. Content that fits gives 0 to 0, and the bar hides.
    verticalScrollBar()->setRange(0, std::max(0, rows().Total() - height));
}

int TreeListWidget::ItemAt(const QPoint& point) const
{
    // Adds the scroll position to get from viewport to content coordinates: y 30 scrolled by 100
    // looks up 130. The x position is not tested, so a narrow item is also hit to the right of its
    // own width.
    return rows().RowAt(point.y() + verticalScrollBar()->value());
}

QRect TreeListWidget::ItemRect(int index) const
{
    if (!IsItem(index) || rows().Height(index) == 0) {
        return {};
    }
    const int width = Item(index).width > 0 ? Item(index).width : viewport()->width();
    return {0, rows().Top(index) - verticalScrollBar()->value(), width, rows().Height(index)};
}

void TreeListWidget::EnsureVisible(int index)
{
    if (!IsItem(index)) {
        return;
    }
    // Under a redraw lock the range may still be the old one, and setValue clamps to it, so a
    // newly added item could not be reached without this.
    updateScrollBars();
    const int top = rows().Top(index);
    const int bottom = top + rows().Height(index);
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + viewport()->height()) {
        // With a viewport of 200, an item from 500 to 540 scrolls to 340, just into view at the
        // bottom. One from 500 to 800 is taller than the viewport, so min picks 500 and shows its
        // start.
        bar->setValue(std::min(top, bottom - viewport()->height()));
    }
}

void TreeListWidget::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, kBackground);
    const int yOffset = verticalScrollBar()->value();
    int first = rows().RowAt(std::max(0, area.top() + yOffset));
    // No row lies at or below the top of the area, so the loop must not run and only the
    // background is painted.
    if (first < 0) {
        first = ItemCount();
    }
    const int bottom = area.bottom() + yOffset;
    for (int index = first; index < ItemCount() && rows().Top(index) <= bottom; ++index) {
        const QRect rect = ItemRect(index);
        // Hidden items and those of height 0 have an empty rectangle. Skipping them before save()
        // keeps save and restore paired.
        if (rect.isEmpty()) {
            continue;
        }
        const TreeItem& item = Item(index);
        painter.save();
        // Keeps long captions and the shifted elements from painting outside this item.
        painter.setClipRect(rect);
        // The current item is tracked whatever the display style; the flag only decides whether it
        // is shaded.
        const bool picked = (m_displayStyle & kHighlightCurrentItem) && index == m_current;
        if (picked) {
            painter.fillRect(rect, kCurrentItem);
        }
        const int indent = item.level * kIndent;
        if (HasChildren(index)) {
            // A small triangle: pointing down while open, right while closed.
            const int cx = rect.left() + indent + kCaptionMargin / 2 + 2;
            const int cy = rect.center().y();
            QPolygon arrow;
            if (item.expanded) {
                arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
            } else {
                arrow << QPoint(cx - 2, cy - 4) << QPoint(cx + 3, cy) << QPoint(cx - 2, cy + 4);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(kExpander);
            painter.drawPolygon(arrow);
            painter.setBrush(Qt::NoBrush);
        }
        if (!item.caption.isEmpty()) {
            painter.setFont(font());
            // On the shaded row the caption colour goes through ReadableOn with the shading as
            // background; other rows use the item's colour as it is.
            painter.setPen(
                QColor::fromRgba(picked ? ElementPainter::ReadableOn(item.colour, kCurrentItem.rgb()) : item.colour));
            // Leaves room for the triangle: at level 1 the text starts at 16 + 10 = 26, or at 34
            // when the item has children.
            const QRect caption = rect.adjusted(indent + kCaptionMargin + (HasChildren(index) ? 8 : 0), 0, 0, 0);
            painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.caption);
        }
        // The block is moved by the indent but not made narrower, so what passes the item's right
        // edge is cut by the clip.
        ElementPainter::Paint(painter,
                              rect.translated(indent, 0),
                              m_styles,
                              item.elements,
                              font(),
                              picked ? std::optional<QRgb>(kCurrentItem.rgb()) : std::nullopt);
        painter.restore();
    }
}

void TreeListWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TreeListWidget::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels already painted, so that only the strip coming into view needs painting.
    // Under a lock nothing moves, and the mark makes the last unlock repaint the viewport at the
    // new position.
    if (m_lockCount == 0) {
        viewport()->scroll(dx, dy);
    } else {
        m_stale = true;
    }
}

void TreeListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int index = ItemAt(event->position().toPoint());
    if (index < 0) {
        return;
    }
    // The current item is set before the signal, so a handler that asks for it gets the pressed
    // item. A press below the last item returned earlier and keeps the old one.
    m_current = index;
    Changed();
    Q_EMIT itemSelected(index);
}

void TreeListWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int index = ItemAt(event->position().toPoint());
    if (index < 0) {
        return;
    }
    // The branch opens or closes before the signal, so handlers see the new state. The index stays
    // valid, because collapsing only hides items and removes none.
    if (HasChildren(index)) {
        SetExpanded(index, !Item(index).expanded);
    }
    Q_EMIT itemDoubleClicked(index);
}

bool TreeListWidget::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = ItemAt(help->pos());
    // The test for -1 must come first, since the arguments of ShowCutText read Item(index). Only
    // elements are passed, so a cut caption gets no tooltip from here.
    if (index < 0
        || !ElementPainter::ShowCutText(viewport(),
                                        help->pos(),
                                        help->globalPos(),
                                        ItemRect(index).translated(Item(index).level * kIndent, 0),
                                        m_styles,
                                        Item(index).elements,
                                        font())) {
        QToolTip::hideText();
        // Nothing is to be shown, so a tip left from another item is hidden and the event is
        // ignored. It still counts as handled and does not reach the base class.
        event->ignore();
    }
    return true;
}

void TreeListWidget::keyPressEvent(QKeyEvent* event)
{
    // The list moves nothing by itself: the window's key handler (the common key-down event) decides. Escape goes
    // on to what holds the list, which it closes.
    event->setAccepted(event->key() != Qt::Key_Escape);
}
