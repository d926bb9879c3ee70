/*
 * Reads back what a grid or tree list holds and shows, by asking its inner widget and that
 * widget's model. Lookups go through findElement or a direct call, and when the widget or item is
 * absent they return a neutral value such as -1, 0, an empty text or nothing. Geometry is in
 * viewport coordinates, so the functions that yield a click point scroll their target into view
 * before measuring it. CutTexts joins the two sides: it takes the rows from RowsInView and
 * measures each written text with the font and rectangle of its element.
 */
#include "common/exui/GridInspector.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementGridWidget.h"
#include "common/exui/ElementPainter.h"
#include "common/exui/TreeListEx.h"
#include "common/exui/TreeListWidget.h"

#include <QFontMetrics>
#include <QScrollBar>

namespace {

Text fromQString(const QString& text)
{
    // Both sides are UTF-16, so the units are copied as they are; the explicit length keeps any
    // zero unit inside the text.
    return Text(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

const ElementData* findElement(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementGridWidget* widget = grid.GridWidget();
    // Null stands for a missing widget as well as for an element the model does not find, so
    // callers cannot tell the two apart.
    return widget ? widget->Model().FindElement(row, column, element) : nullptr;
}

const ElementData* findElement(const TreeListEx& tree, int index, int element)
{
    const TreeListWidget* widget = tree.TreeWidget();
    return widget ? widget->FindElement(index, element) : nullptr;
}

// Whether the text of one element is drawn whole in `box` (as ElementPainter draws it).
bool textFits(const ElementStyle& style, const QString& text, const QRect& box, const QFont& font)
{
    const QFontMetrics metrics(font);
    int room = box.width();
    // A select element gives part of its width to its mark: a box 100 wide and 12 high loses
    // min(16, 100, 12) + 4 = 16, which leaves 84 for the text.
    if (style.kind == ElementKind::Select) {
        room -= std::min({16, box.width(), box.height()}) + 4;
    }
    const int wide = metrics.horizontalAdvance(text);
    if (wide <= room) {
        return true;
    }
    // Only plain and edit texts can go on to a second line; for the other kinds, too wide already
    // means cut.
    if (style.kind != ElementKind::Text && style.kind != ElementKind::EditText) {
        return false;
    }
    // Style -1 is the one-line style, which ends in an ellipsis when the text is too wide.
    if (style.style == -1) {
        return false;
    }
    // A short caption or value with no break of its own is not meant to wrap: "销售价/格" is a fault.
    if (text.size() <= 8 && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('\n'))) {
        return false;
    }
    // The height of 100000 leaves the wrapping unbounded, so the result is the full height the
    // text needs. Three lines of 14 need 42 and fail in a box 30 high.
    const QRect needed = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text);
    return needed.height() <= box.height();
}

// Whether a line of text that fits its box is drawn partly past the view's side.
bool pastSide(const ElementStyle& style, const QString& text, const QRect& box, const QFont& font, const QRect& view)
{
    const QFontMetrics metrics(font);
    // Judges only a single line that fits its box; wider or broken texts are left to textFits.
    if (text.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(text) > box.width()) {
        return false;
    }
    // The drawn line is measured, not the box, because alignment decides what is lost. In a view
    // spanning 0 to 99, a box from 80 to 179 with a text 15 wide shows it whole when aligned near
    // (80 to 94) but loses it when aligned far.
    const QRect drawn =
        metrics.boundingRect(box, ElementPainter::AlignmentFlags(style.align) | Qt::TextSingleLine, text);
    return drawn.left() < view.left() || drawn.right() > view.right();
}

} // namespace

int GridInspector::RowCount(const AdvancedGridEx& grid)
{
    return grid.GetItemCount();
}

int GridInspector::RowHeight(const AdvancedGridEx& grid, int row)
{
    return grid.GetItemHeight(row);
}

int GridInspector::CurrentRow(const AdvancedGridEx& grid)
{
    const ElementGridWidget* widget = grid.GridWidget();
    return widget ? widget->Model().CurrentRow() : -1;
}

int GridInspector::CurrentColumn(const AdvancedGridEx& grid)
{
    const ElementGridWidget* widget = grid.GridWidget();
    return widget ? widget->Model().CurrentColumn() : -1;
}

int GridInspector::ColumnCount(const AdvancedGridEx& grid)
{
    return grid.GetColumnCount();
}

int GridInspector::ColumnWidth(const AdvancedGridEx& grid, int column)
{
    return grid.GetColumnWidth(column);
}

int GridInspector::ElementCount(const AdvancedGridEx& grid, int column)
{
    const ElementGridWidget* widget = grid.GridWidget();
    // The column is checked before its styles are asked for, so an unknown column counts as having
    // no elements.
    if (!widget || !widget->Model().IsColumn(column)) {
        return 0;
    }
    return static_cast<int>(widget->Model().Styles(column).size());
}

bool GridInspector::IsWritten(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementData* data = findElement(grid, row, column, element);
    return data && data->written;
}

Text GridInspector::ElementText(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementData* data = findElement(grid, row, column, element);
    return data ? fromQString(data->text) : Text();
}

uint32_t GridInspector::ElementColour(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementData* data = findElement(grid, row, column, element);
    // 0 means that no element was found; an element whose colour was never set has opaque black,
    // 0xFF000000.
    return data ? data->colour : 0;
}

int GridInspector::ElementState(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementData* data = findElement(grid, row, column, element);
    return data ? data->state : 0;
}

bool GridInspector::ElementHasImage(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementData* data = findElement(grid, row, column, element);
    return data && data->HasImage();
}

// Both corners are inclusive: an area over rows 2 to 4 and columns 1 to 3 comes back as (1, 2) and
// (3, 4).
std::optional<std::pair<QPoint, QPoint>> GridInspector::MergedArea(const AdvancedGridEx& grid, int row, int column)
{
    const ElementGridWidget* widget = grid.GridWidget();
    const GridMerge* merge = widget ? widget->Model().MergeAt(row, column) : nullptr;
    if (!merge) {
        return std::nullopt;
    }
    // Points as (column, row).
    return std::make_pair(QPoint(merge->column, merge->row), QPoint(merge->lastColumn, merge->lastRow));
}

std::pair<int, int> GridInspector::RowsInView(const AdvancedGridEx& grid)
{
    const ElementGridWidget* widget = grid.GridWidget();
    if (!widget) {
        return {-1, -1};
    }
    const RowOffsets& heights = widget->Model().Heights();
    // The scroll bar's value serves as the pixel offset of the view's top edge within the stacked
    // row heights.
    const int top = widget->verticalScrollBar()->value();
    const int first = heights.RowAt(top);
    if (first < 0) {
        return {-1, -1};
    }
    // Minus one gives the last pixel inside the view. With rows 30 high, an offset of 40 and a
    // view 100 high, the pixels 40 to 139 cover rows 1 to 4.
    int last = heights.RowAt(top + widget->viewport()->height() - 1);
    // The rows end above the foot of the view, so the last row of the grid is the last one seen.
    if (last < 0) {
        last = heights.Count() - 1;
    }
    return {first, last};
}

int GridInspector::PaintCount(const AdvancedGridEx& grid)
{
    const ElementGridWidget* widget = grid.GridWidget();
    return widget ? widget->PaintCount() : 0;
}

QWidget* GridInspector::MouseTarget(const AdvancedGridEx& grid)
{
    ElementGridWidget* widget = grid.GridWidget();
    return widget ? widget->viewport() : nullptr;
}

// Takes the grid as non-const because it may scroll it. The rectangle is read after the scrolling,
// since a cell's place in the viewport changes with it.
std::optional<QPoint> GridInspector::CellPoint(AdvancedGridEx& grid, int row, int column)
{
    ElementGridWidget* widget = grid.GridWidget();
    if (!widget) {
        return std::nullopt;
    }
    widget->EnsureVisible(row, column);
    // Clipping to the viewport puts the centre in the visible part, even when the cell is larger
    // than the view.
    const QRect cell = widget->CellRect(row, column).intersected(widget->viewport()->rect());
    if (cell.isEmpty()) {
        return std::nullopt;
    }
    return cell.center();
}

std::vector<GridInspector::CutText> GridInspector::CutTexts(const AdvancedGridEx& grid)
{
    // Returning each text unchanged checks what is written now.
    return CutTexts(grid, [](const QString& text) { return text; });
}

std::vector<GridInspector::CutText> GridInspector::CutTexts(const AdvancedGridEx& grid,
                                                            const std::function<QString(const QString&)>& widen)
{
    std::vector<CutText> cut;
    const ElementGridWidget* widget = grid.GridWidget();
    if (!widget) {
        return cut;
    }
    const GridModel& model = widget->Model();
    const auto [first, last] = RowsInView(grid);
    const QRect view = widget->viewport()->rect();
    // Where the grid shows no bar to scroll it sideways, what lies past its view's side (under its upright
    // scroll bar) is never seen.
    const bool sideways = widget->horizontalScrollBar()->isVisible() && widget->horizontalScrollBar()->maximum() > 0;
    // When no row is in view, first and last are both -1, so the loop starts at 0, already past
    // its end.
    for (int row = std::max(first, 0); row <= last; ++row) {
        for (int column = 0; column < model.ColumnCount(); ++column) {
            const QRect cell = widget->CellRect(row, column);
            // Cells belonging to a merged area are not checked at all.
            if (cell.isEmpty() || !view.intersects(cell) || model.MergeAt(row, column) != nullptr) {
                continue;
            }
            const std::vector<ElementStyle>& styles = model.Styles(column);
            const ElementSpan data = model.Cell(row, column);
            // A cell may hold fewer elements than its column has styles, so the shorter of the two
            // sets the limit.
            for (size_t e = 0; e < std::min(styles.size(), data.size()); ++e) {
                if (!data[e].written || data[e].text.isEmpty() || styles[e].kind == ElementKind::Image) {
                    continue;
                }
                // From here on the widened text is the one measured and reported, not the one in
                // the cell.
                const QString text = widen(data[e].text);
                if (text.isEmpty()) {
                    continue;
                }
                // Style rectangles are relative to the cell's corner. In a cell spanning 100 to
                // 149, an element at 30 with width 40 is placed from 130 to 169, while its box,
                // clipped to the cell, keeps 130 to 149. The text therefore has 20 pixels, and a
                // button here counts as cut.
                const QRect placed = styles[e].rect.translated(cell.topLeft());
                const QRect box = placed.intersected(cell);
                const QFont& font = styles[e].hasFont ? styles[e].font : widget->font();
                // A button is drawn as a framed box: one that runs past its cell's side is cut there.
                const bool buttonCut = styles[e].kind == ElementKind::Button
                                       && (placed.left() < cell.left() || placed.right() > cell.right());
                // An empty box means the element lies wholly outside its cell. The check against
                // the view's side applies only when the grid cannot be scrolled sideways to show
                // the rest.
                if (box.isEmpty() || buttonCut || !textFits(styles[e], text, box, font)
                    || (!sideways && pastSide(styles[e], text, box, font, view))) {
                    cut.push_back({row, column, static_cast<int>(e), box, fromQString(text)});
                }
            }
        }
    }
    return cut;
}

// Neither scrolls nor clips, unlike ElementPoint: the rectangle is where the text falls at the
// present scroll position, and it may lie outside the viewport or be wider than the element.
std::optional<QRect> GridInspector::ElementTextRect(const AdvancedGridEx& grid, int row, int column, int element)
{
    const ElementGridWidget* widget = grid.GridWidget();
    if (!widget || !widget->Model().IsColumn(column) || element < 0) {
        return std::nullopt;
    }
    const std::vector<ElementStyle>& styles = widget->Model().Styles(column);
    const ElementSpan data = widget->Model().Cell(row, column);
    const auto e = static_cast<size_t>(element);
    // Styles and data are both checked, since the cell's data may be shorter than the column's
    // list of styles.
    if (e >= styles.size() || e >= data.size() || !data[e].written || data[e].text.isEmpty()) {
        return std::nullopt;
    }
    const QRect box = styles[e].rect.translated(widget->CellRect(row, column).topLeft());
    const QFontMetrics metrics(styles[e].hasFont ? styles[e].font : widget->font());
    return metrics.boundingRect(
        box, ElementPainter::AlignmentFlags(styles[e].align) | Qt::TextSingleLine, data[e].text);
}

std::optional<QPoint> GridInspector::ElementPoint(AdvancedGridEx& grid, int row, int column, int element)
{
    ElementGridWidget* widget = grid.GridWidget();
    if (!widget || !widget->Model().IsColumn(column)) {
        return std::nullopt;
    }
    const std::vector<ElementStyle>& styles = widget->Model().Styles(column);
    if (element < 0 || element >= static_cast<int>(styles.size())) {
        return std::nullopt;
    }
    widget->EnsureVisible(row, column);
    const QRect cell = widget->CellRect(row, column);
    const QRect box = styles[static_cast<size_t>(element)].rect.translated(cell.topLeft());
    // Cut by the cell as well as by the viewport, because the part of an element beyond its cell
    // is no place to click for it.
    const QRect seen = box.intersected(cell).intersected(widget->viewport()->rect());
    if (seen.isEmpty()) {
        return std::nullopt;
    }
    // The centre may be covered by a later element; look for a point that hits this one.
    for (const QPoint& p : {seen.center(), seen.topLeft(), seen.bottomRight(), seen.topRight(), seen.bottomLeft()}) {
        // The widget's own hit test decides. QRect's corners lie inside it, so a 20 by 20 area at
        // (10, 10) is tried at its centre, then at (10, 10), (29, 29) and the other two. If all
        // five belong to other elements, the result is nothing.
        if (widget->ElementAt(p, row, column) == element) {
            return p;
        }
    }
    return std::nullopt;
}

int GridInspector::ItemCount(const TreeListEx& tree)
{
    return tree.GetItemCount();
}

int GridInspector::ItemHeight(const TreeListEx& tree, int index)
{
    return tree.GetItemSize(index);
}

int GridInspector::ItemLevel(const TreeListEx& tree, int index)
{
    const TreeListWidget* widget = tree.TreeWidget();
    // IsItem guards the access to Item here and in the functions below that read an item's fields;
    // -1 keeps a missing item apart from level 0.
    return widget && widget->IsItem(index) ? widget->Item(index).level : -1;
}

bool GridInspector::IsItemShown(const TreeListEx& tree, int index)
{
    const TreeListWidget* widget = tree.TreeWidget();
    return widget && widget->IsShown(index);
}

bool GridInspector::IsItemExpanded(const TreeListEx& tree, int index)
{
    const TreeListWidget* widget = tree.TreeWidget();
    // False covers a collapsed item and a missing one alike.
    return widget && widget->IsItem(index) && widget->Item(index).expanded;
}

Text GridInspector::ItemCaption(const TreeListEx& tree, int index)
{
    const TreeListWidget* widget = tree.TreeWidget();
    return widget && widget->IsItem(index) ? fromQString(widget->Item(index).caption) : Text();
}

uint32_t GridInspector::ItemColour(const TreeListEx& tree, int index)
{
    const TreeListWidget* widget = tree.TreeWidget();
    return widget && widget->IsItem(index) ? widget->Item(index).colour : 0;
}

int GridInspector::CurrentItem(const TreeListEx& tree)
{
    const TreeListWidget* widget = tree.TreeWidget();
    return widget ? widget->CurrentItem() : -1;
}

Text GridInspector::ElementText(const TreeListEx& tree, int index, int element)
{
    const ElementData* data = findElement(tree, index, element);
    return data ? fromQString(data->text) : Text();
}

uint32_t GridInspector::ElementColour(const TreeListEx& tree, int index, int element)
{
    const ElementData* data = findElement(tree, index, element);
    return data ? data->colour : 0;
}

int GridInspector::PaintCount(const TreeListEx& tree)
{
    const TreeListWidget* widget = tree.TreeWidget();
    return widget ? widget->PaintCount() : 0;
}

QWidget* GridInspector::MouseTarget(const TreeListEx& tree)
{
    TreeListWidget* widget = tree.TreeWidget();
    // A scroll area receives its mouse input on the viewport, and the points from ItemPoint are in
    // the viewport's coordinates, so the two belong together.
    return widget ? widget->viewport() : nullptr;
}

std::optional<QPoint> GridInspector::ItemPoint(TreeListEx& tree, int index)
{
    TreeListWidget* widget = tree.TreeWidget();
    if (!widget) {
        return std::nullopt;
    }
    // Scrolling comes first, since the item's rectangle depends on the scroll position. An item
    // with no part inside the viewport even then gives nothing.
    widget->EnsureVisible(index);
    const QRect rect = widget->ItemRect(index).intersected(widget->viewport()->rect());
    if (rect.isEmpty()) {
        return std::nullopt;
    }
    return rect.center();
}
