/*
 * Shows a GridModel through one scrolling viewport and turns mouse input into signals about cells
 * and elements. Changes to the model end in Changed(), which recomputes the scroll ranges and asks
 * for a repaint, or only marks the view stale while a lock is held. Painting, hit testing and
 * tooltips share one coordinate rule: content position minus scroll bar value gives viewport
 * position, in pixels. A click is built from two events: the press remembers its cell, and the
 * release reports an element only if it lands in that same cell.
 */
#include "common/exui/ElementGridWidget.h"

#include "common/exui/ElementPainter.h"
#include "common/exui/ScrollBarLook.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace {

const QColor kBackground(0xFF, 0xFF, 0xFF);
// The row fill and the shading handed to ElementPainter::Paint both come from this colour, so
// elements are drawn for the background they really sit on.
const QColor kCurrentRow = QColor::fromRgb(ElementPainter::PickedRowShading());
const QColor kHoveredRow(0xF2, 0xF7, 0xFF);
const QColor kGridLine(0xE4, 0xE4, 0xE4);

// Whether some element of the column reaches outside a cell of this size (then the cell is clipped).
bool overflows(const std::vector<ElementStyle>& styles, const QSize& cell)
{
    // Element rectangles are relative to the cell. In a cell 100 wide, an element at left 90 with
    // width 20 covers pixels 90 to 109, passes the last pixel 99 and counts as overflowing.
    // QRect::contains also answers false for a null rectangle, which costs no more than a needless
    // clip.
    const QRect bounds(QPoint(0, 0), cell);
    for (const ElementStyle& style : styles) {
        if (!bounds.contains(style.rect)) {
            return true;
        }
    }
    return false;
}

} // namespace

ElementGridWidget::ElementGridWidget(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Both bars stay hidden until SetScrollBarFlags asks for them, matching the initial flags of
    // 0. Hidden bars still hold range and value, so EnsureVisible can scroll a grid that shows no
    // bars.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt sends move events only while a button is held, and the hovered row
    // would not follow the mouse.
    viewport()->setMouseTracking(true);
    // Qt then leaves the background alone, which obliges paintEvent to fill the whole exposed area
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    ScrollBarLook::Apply(*this);
}

ElementGridWidget::~ElementGridWidget() = default;

void ElementGridWidget::Changed()
{
    if (m_lockCount > 0) {
        m_stale = true;
        return;
    }
    refreshNow();
}

void ElementGridWidget::LockUpdate()
{
    ++m_lockCount;
}

void ElementGridWidget::UnlockUpdate()
{
    // An unlock without a lock is ignored. A count below zero would make the next LockUpdate end
    // at 0 and hold nothing back.
    if (m_lockCount == 0) {
        return;
    }
    // Locks nest: after two locks the first unlock leaves the count at 1 and refreshes nothing;
    // the second refreshes, and only if something changed in between.
    if (--m_lockCount == 0 && m_stale) {
        refreshNow();
    }
}

void ElementGridWidget::refreshNow()
{
    m_stale = false;
    // Rows may have been removed since the mouse last moved, so a hovered index that no longer
    // exists is dropped before painting.
    if (!m_model.IsRow(m_hoverRow)) {
        m_hoverRow = -1;
    }
    // The ranges come before the repaint because shrinking one can pull the scroll value back, and
    // the paint must use the corrected offset.
    updateScrollBars();
    viewport()->update();
}

void ElementGridWidget::SetDisplayStyle(int flags)
{
    m_displayStyle = flags;
    Changed();
}

void ElementGridWidget::SetTiles(bool tiles)
{
    m_tiles = tiles;
    Changed();
}

bool ElementGridWidget::shadesCurrentRow() const
{
    return (m_displayStyle & kHighlightCurrentRow) != 0 && !m_tiles;
}

void ElementGridWidget::SetScrollBarFlags(int flags)
{
    m_scrollBarFlags = flags;
    setVerticalScrollBarPolicy((flags & kVerticalScrollBar) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((flags & kHorizontalScrollBar) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    Changed();
}

void ElementGridWidget::updateScrollBars()
{
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    // The range ends where the last row touches the bottom of the view: rows totalling 500 pixels
    // in a view of 200 give 0 to 300. Content shorter than the view gives 0 to 0 instead of a
    // negative maximum.
    verticalScrollBar()->setRange(0, std::max(0, m_model.Heights().Total() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, m_model.TotalWidth() - view.width()));
}

void ElementGridWidget::EnsureVisible(int row, int column)
{
    if (m_model.IsRow(row)) {
        const int top = m_model.Heights().Top(row);
        const int bottom = top + m_model.RowHeight(row);
        const int height = viewport()->height();
        QScrollBar* bar = verticalScrollBar();
        // The range may be stale under a redraw lock; the view must follow the rows as they are now.
        updateScrollBars();
        if (top < bar->value()) {
            bar->setValue(top);
        } else if (bottom > bar->value() + height) {
            // A row below the view is lined up with its bottom edge: top 300, height 40 and a view
            // of 200 give min(300, 140) = 140. For a row taller than the view, top is the smaller
            // value, so its beginning shows rather than its end.
            bar->setValue(std::min(top, bottom - height));
        }
    }
    if (m_model.IsColumn(column)) {
        const int left = m_model.ColumnLeft(column);
        const int right = left + m_model.ColumnWidth(column);
        const int width = viewport()->width();
        QScrollBar* bar = horizontalScrollBar();
        if (left < bar->value()) {
            bar->setValue(left);
        } else if (right > bar->value() + width) {
            bar->setValue(std::min(left, right - width));
        }
    }
}

// Both outputs are written only on success; on false they keep what the caller put there.
bool ElementGridWidget::CellAt(const QPoint& point, int* row, int* column) const
{
    int r = m_model.Heights().RowAt(point.y() + verticalScrollBar()->value());
    int c = m_model.ColumnAt(point.x() + horizontalScrollBar()->value());
    if (r < 0 || c < 0) {
        return false;
    }
    if (const GridMerge* merge = m_model.MergeAt(r, c)) {
        r = merge->row;
        c = merge->column;
    }
    *row = r;
    *column = c;
    return true;
}

QRect ElementGridWidget::CellRect(int row, int column) const
{
    if (!m_model.IsRow(row) || !m_model.IsColumn(column)) {
        return {};
    }
    int lastRow = row;
    int lastColumn = column;
    // Only the first cell of a merged area grows to the whole area. Another cell of it gets its
    // own plain rectangle, so callers should pass what CellAt returned.
    if (const GridMerge* merge = m_model.MergeAt(row, column); merge && merge->row == row && merge->column == column) {
        lastRow = merge->lastRow;
        lastColumn = merge->lastColumn;
    }
    const RowOffsets& heights = m_model.Heights();
    const int left = m_model.ColumnLeft(column) - horizontalScrollBar()->value();
    const int top = heights.Top(row) - verticalScrollBar()->value();
    // Sizes are differences of running offsets, which asks the model for the offset just past the
    // last column or row. Three merged rows of 20 pixels starting at row 2 give Top(5) - Top(2) =
    // 60.
    const int width = m_model.ColumnLeft(lastColumn + 1) - m_model.ColumnLeft(column);
    const int height = heights.Top(lastRow + 1) - heights.Top(row);
    return {left, top, width, height};
}

int ElementGridWidget::ElementAt(const QPoint& point, int row, int column) const
{
    const QRect cell = CellRect(row, column);
    if (cell.isEmpty()) {
        return -1;
    }
    return ElementPainter::HitTest(point - cell.topLeft(), m_model.Styles(column), m_model.Cell(row, column), false);
}

void ElementGridWidget::paintCell(QPainter& painter, int row, int column, const QRect& rect, bool shadeCurrentRow)
{
    const ElementSpan cell = m_model.Cell(row, column);
    if (cell.empty()) {
        return;
    }
    const std::vector<ElementStyle>& styles = m_model.Styles(column);
    // Clipping needs a painter save and restore per cell, so it is paid for only when a column's
    // elements can reach outside this cell.
    const bool clip = overflows(styles, rect.size());
    if (clip) {
        painter.save();
        painter.setClipRect(rect);
    }
    // A merged area arrives here with its first row, so it is picked when that row is current; a
    // click anywhere in the area makes it so, because CellAt answers with the first cell.
    const bool picked = shadeCurrentRow && row == m_model.CurrentRow();
    ElementPainter::Paint(
        painter, rect, styles, cell, font(), picked ? std::optional<QRgb>(kCurrentRow.rgb()) : std::nullopt);
    if (clip) {
        painter.restore();
    }
}

void ElementGridWidget::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, kBackground);

    const RowOffsets& heights = m_model.Heights();
    const int yOffset = verticalScrollBar()->value();
    const int xOffset = horizontalScrollBar()->value();
    const int rowCount = m_model.RowCount();
    const int columnCount = m_model.ColumnCount();
    const bool anyMerge = !m_model.Merges().empty();
    const bool shadeCurrentRow = shadesCurrentRow();
    // RowAt gives a negative index when no row lies at that height. Starting at rowCount then
    // leaves the row loop, the merge pass and the horizontal lines with nothing to do.
    int first = heights.RowAt(std::max(0, area.top() + yOffset));
    if (first < 0) {
        first = rowCount;
    }
    const int bottom = area.bottom() + yOffset;
    int lastPainted = first - 1;
    for (int row = first; row < rowCount && heights.Top(row) <= bottom; ++row) {
        // Rows of no height count as painted too, so a merged area or grid line that ends on one
        // is still handled below.
        lastPainted = row;
        const int height = m_model.RowHeight(row);
        if (height <= 0) {
            continue;
        }
        const int top = heights.Top(row) - yOffset;
        const QRect rowRect(area.left(), top, area.width(), height);
        if (shadeCurrentRow && row == m_model.CurrentRow()) {
            painter.fillRect(rowRect, kCurrentRow);
        } else if ((m_displayStyle & kHighlightHoveredRow) && row == m_hoverRow) {
            painter.fillRect(rowRect, kHoveredRow);
        }
        int left = -xOffset;
        for (int column = 0; column < columnCount; ++column) {
            const int width = m_model.ColumnWidth(column);
            const QRect cellRect(left, top, width, height);
            left += width;
            if (width <= 0 || cellRect.right() < area.left() || cellRect.left() > area.right()) {
                continue;
            }
            // Cells of a merged area, its first one included, wait for the pass after this loop;
            // drawn here, they would be cut to single-cell size.
            if (anyMerge && m_model.MergeAt(row, column)) {
                continue;
            }
            paintCell(painter, row, column, cellRect, shadeCurrentRow);
        }
    }
    // A merged area is painted from its first cell, which may lie above the rows in view.
    for (const GridMerge& merge : m_model.Merges()) {
        // With rows 5 to 9 painted, a merge over rows 3 to 6 is kept and one over rows 1 to 4 is
        // skipped.
        if (merge.lastRow < first || merge.row > lastPainted) {
            continue;
        }
        const QRect rect = CellRect(merge.row, merge.column);
        if (rect.intersects(area)) {
            paintCell(painter, merge.row, merge.column, rect, shadeCurrentRow);
        }
    }
    if (m_displayStyle & kGridLines) {
        painter.setPen(kGridLine);
        for (int row = first; row <= lastPainted; ++row) {
            // The line takes the last pixel of the row itself: a first row 20 high, unscrolled,
            // has its line at y = 19.
            const int y = heights.Top(row + 1) - yOffset - 1;
            painter.drawLine(area.left(), y, area.right(), y);
        }
        const int rowsBottom = heights.Top(lastPainted + 1) - yOffset;
        int x = -xOffset;
        for (int column = 0; column < columnCount; ++column) {
            x += m_model.ColumnWidth(column);
            painter.drawLine(x - 1, area.top(), x - 1, std::min(area.bottom(), rowsBottom));
        }
    }
}

void ElementGridWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ElementGridWidget::scrollContentsBy(int dx, int dy)
{
    // Runs whenever a scroll bar value changes, also from EnsureVisible. Under a lock the pixels
    // stay put and the last unlock repaints at the new offset.
    if (m_lockCount == 0) {
        // Moves what is drawn and paints only the uncovered strip.
        viewport()->scroll(dx, dy);
    } else {
        m_stale = true;
    }
}

void ElementGridWidget::mousePressEvent(QMouseEvent* event)
{
    // The old press is forgotten first, so a press with another button or outside the cells cannot
    // pair with a later release.
    m_pressRow = -1;
    m_pressColumn = -1;
    if (event->button() != Qt::LeftButton) {
        return;
    }
    int row = -1;
    int column = -1;
    if (!CellAt(event->position().toPoint(), &row, &column)) {
        return;
    }
    m_pressRow = row;
    m_pressColumn = column;
    // The model takes the new current cell before the signal goes out, so a handler reading it
    // sees the clicked cell.
    m_model.SetCurrent(row, column);
    Changed();
    Q_EMIT itemSelected(row, column);
}

void ElementGridWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressRow = m_pressRow;
    const int pressColumn = m_pressColumn;
    m_pressRow = -1;
    m_pressColumn = -1;
    if (event->button() != Qt::LeftButton || pressRow < 0) {
        return;
    }
    const QPoint point = event->position().toPoint();
    int row = -1;
    int column = -1;
    if (!CellAt(point, &row, &column) || row != pressRow || column != pressColumn) {
        return;
    }
    // The element is the one under the release point, not the press point. It may be -1, and the
    // click is then still reported for the cell.
    const int element = ElementAt(point, row, column);
    // A check element toggles before its click is reported, so the handler reads the new state.
    if (element >= 0 && m_model.Styles(column)[static_cast<size_t>(element)].kind == ElementKind::Select) {
        if (ElementData* data = m_model.Element(row, column, element)) {
            data->written = true;
            data->state = static_cast<int16_t>(data->state == 0 ? 1 : 0);
            Changed();
        }
    }
    Q_EMIT elementClicked(row, column, element);
}

void ElementGridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends another release after a double click. With the press cleared, that release reports
    // nothing, so double-clicking a check element toggles it once, by the first click.
    m_pressRow = -1;
    m_pressColumn = -1;
    if (event->button() != Qt::LeftButton) {
        return;
    }
    int row = -1;
    int column = -1;
    if (CellAt(event->position().toPoint(), &row, &column)) {
        Q_EMIT itemDoubleClicked(row, column);
    }
}

void ElementGridWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(m_displayStyle & kHighlightHoveredRow)) {
        return;
    }
    const int row = m_model.Heights().RowAt(event->position().toPoint().y() + verticalScrollBar()->value());
    // Moves within one row change nothing, so a repaint is asked for only on entering another row
    // or leaving the rows.
    if (row != m_hoverRow) {
        m_hoverRow = row;
        Changed();
    }
}

void ElementGridWidget::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    if (m_hoverRow >= 0) {
        m_hoverRow = -1;
        Changed();
    }
}

bool ElementGridWidget::viewportEvent(QEvent* event)
{
    // Everything except tooltips must reach the base class, which passes paint, mouse and resize
    // events on to the handlers above.
    if (event->type() != QEvent::ToolTip) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    int row = -1;
    int column = -1;
    // The order of the test matters: row and column are valid only once CellAt has succeeded. If
    // there is no cell or no cut text, a tooltip left from another cell is hidden.
    if (!CellAt(help->pos(), &row, &column)
        || !ElementPainter::ShowCutText(viewport(),
                                        help->pos(),
                                        help->globalPos(),
                                        CellRect(row, column),
                                        m_model.Styles(column),
                                        m_model.Cell(row, column),
                                        font())) {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void ElementGridWidget::keyPressEvent(QKeyEvent* event)
{
    // The list moves nothing by itself: the window's key handler (the common key-down event) decides. Escape goes
    // on to what holds the list, which it closes.
    event->setAccepted(event->key() != Qt::Key_Escape);
}
