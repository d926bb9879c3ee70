/*
 * Keeps a grid's columns, rows, merges and current cell in step while ranges are inserted and
 * deleted. m_firstElement holds the running sum of the columns' element counts and turns a column
 * and element into a slot of the row's block, so it is rebuilt whenever columns or their templates
 * change. A row's block is either empty or exactly as long as that total: Element fills it on
 * first use, shiftRowElements keeps it in line with the templates, and Cell and FindElement only
 * read.
 */
#include "common/exui/GridModel.h"

#include <algorithm>

namespace {

// Clamps a (first, count) range to [0, size); index -1 means everything.
bool clampRange(int size, int& index, int& count)
{
    // With size 0 this still ends in false, because index 0 then fails the range check below.
    if (index == -1) {
        index = 0;
        count = size;
    }
    if (index < 0 || index >= size || count <= 0) {
        return false;
    }
    // Comparing with what is left avoids adding index and count, which could overflow: size 10,
    // index 8, count 5 gives 2.
    count = std::min(count, size - index);
    return true;
}

} // namespace

int GridModel::InsertColumns(int index, int count, int width)
{
    if (count <= 0) {
        return -1;
    }
    if (index < 0 || index > ColumnCount()) {
        index = ColumnCount();
    }
    GridColumn column;
    column.width = std::max(width, 0);
    m_columns.insert(m_columns.begin() + index, static_cast<size_t>(count), column);
    updateFirstElements(); // new columns have no elements, so rows keep their blocks
    for (GridMerge& merge : m_merges) {
        // A merge at or after the insertion moves, one that straddles it grows: columns 2-4 with 2
        // inserted at 2 become 4-6, with 2 inserted at 3 become 2-6.
        if (merge.column >= index) {
            merge.column += count;
            merge.lastColumn += count;
        } else if (merge.lastColumn >= index) {
            merge.lastColumn += count;
        }
    }
    // No current column (-1) stays -1, since index is at least 0 here.
    if (m_currentColumn >= index) {
        m_currentColumn += count;
    }
    return index;
}

void GridModel::DeleteColumns(int index, int count)
{
    if (!clampRange(ColumnCount(), index, count)) {
        return;
    }
    const int end = index + count;
    // The slots must go while m_firstElement still describes the old columns. With offsets {0, 2,
    // 5, 6}, deleting column 1 gives first 2 and a count of 2 - 5 = -3, so slots 2 to 4 are
    // removed from each filled row.
    const int first = m_firstElement[static_cast<size_t>(index)];
    shiftRowElements(first, first - m_firstElement[static_cast<size_t>(end)]);
    m_columns.erase(m_columns.begin() + index, m_columns.begin() + end);
    updateFirstElements();
    // A merge that touches a deleted column is dropped whole, not shrunk; those left lie entirely
    // before or after the range.
    std::erase_if(m_merges, [&](const GridMerge& m) { return m.lastColumn >= index && m.column < end; });
    for (GridMerge& merge : m_merges) {
        if (merge.column >= end) {
            merge.column -= count;
            merge.lastColumn -= count;
        }
    }
    if (m_currentColumn >= end) {
        m_currentColumn -= count;
    } else if (m_currentColumn >= index) {
        m_currentColumn = -1;
    }
}

bool GridModel::SetColumnWidth(int column, int width)
{
    if (!IsColumn(column)) {
        return false;
    }
    m_columns[static_cast<size_t>(column)].width = std::max(width, 0);
    return true;
}

int GridModel::ColumnWidth(int column) const
{
    return IsColumn(column) ? m_columns[static_cast<size_t>(column)].width : 0;
}

int GridModel::ColumnLeft(int column) const
{
    int left = 0;
    // A column past the end gives the full width, which TotalWidth relies on; a negative one gives
    // 0.
    const int last = std::min(column, ColumnCount());
    for (int i = 0; i < last; ++i) {
        left += m_columns[static_cast<size_t>(i)].width;
    }
    return left;
}

int GridModel::ColumnAt(int x) const
{
    if (x < 0) {
        return -1;
    }
    int left = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        left += m_columns[static_cast<size_t>(i)].width;
        // The right edge belongs to the next column, and a column of width 0 is never hit: with
        // widths 50, 0 and 30, x = 50 gives column 2.
        if (x < left) {
            return i;
        }
    }
    return -1;
}

int GridModel::InsertElements(int column, int position, int count)
{
    if (!IsColumn(column) || count <= 0) {
        return -1;
    }
    std::vector<ElementStyle>& styles = m_columns[static_cast<size_t>(column)].elements;
    if (position < 0 || position > static_cast<int>(styles.size())) {
        position = static_cast<int>(styles.size());
    }
    styles.insert(styles.begin() + position, static_cast<size_t>(count), ElementStyle{});
    // A column's start does not depend on its own element count, so the old offset is right here.
    // With offsets {0, 2, 5}, one element at position 1 of column 1 goes into slot 3.
    shiftRowElements(m_firstElement[static_cast<size_t>(column)] + position, count);
    updateFirstElements();
    return position;
}

ElementStyle* GridModel::Style(int column, int element)
{
    if (!IsColumn(column)) {
        return nullptr;
    }
    std::vector<ElementStyle>& styles = m_columns[static_cast<size_t>(column)].elements;
    if (element < 0 || element >= static_cast<int>(styles.size())) {
        return nullptr;
    }
    // The pointer goes stale when elements are inserted into this column's template or the column
    // is deleted.
    return &styles[static_cast<size_t>(element)];
}

int GridModel::InsertRows(int index, int count, int height)
{
    if (count <= 0) {
        return -1;
    }
    if (index < 0 || index > RowCount()) {
        index = RowCount();
    }
    m_heights.Insert(index, count, height);
    m_rows.insert(m_rows.begin() + index, static_cast<size_t>(count), Row{});
    // RowCount() already includes the new rows, so this compares with the old count. Appended rows
    // lie behind every merge and the current row, which then need no shifting.
    if (index < RowCount() - count) {
        for (GridMerge& merge : m_merges) {
            if (merge.row >= index) {
                merge.row += count;
                merge.lastRow += count;
            } else if (merge.lastRow >= index) {
                merge.lastRow += count;
            }
        }
        if (m_currentRow >= index) {
            m_currentRow += count;
        }
    }
    return index;
}

void GridModel::DeleteRows(int index, int count)
{
    if (!clampRange(RowCount(), index, count)) {
        return;
    }
    const int end = index + count;
    // Heights and rows must lose the same range: IsRow checks against the heights, but its answer
    // is used to index m_rows.
    m_heights.Remove(index, count);
    m_rows.erase(m_rows.begin() + index, m_rows.begin() + end);
    std::erase_if(m_merges, [&](const GridMerge& m) { return m.lastRow >= index && m.row < end; });
    for (GridMerge& merge : m_merges) {
        if (merge.row >= end) {
            merge.row -= count;
            merge.lastRow -= count;
        }
    }
    if (m_currentRow >= end) {
        m_currentRow -= count;
    } else if (m_currentRow >= index) {
        m_currentRow = -1;
    }
}

bool GridModel::SetRowHeight(int row, int height)
{
    if (!IsRow(row)) {
        return false;
    }
    m_heights.SetHeight(row, height);
    return true;
}

ElementData* GridModel::Element(int row, int column, int element)
{
    if (!IsRow(row) || !IsColumn(column)) {
        return nullptr;
    }
    const auto styleCount = static_cast<int>(m_columns[static_cast<size_t>(column)].elements.size());
    if (element < 0 || element >= styleCount) {
        return nullptr;
    }
    ElementList& elements = m_rows[static_cast<size_t>(row)].elements;
    const auto total = static_cast<size_t>(m_firstElement.back());
    // The block is made for all columns at once, so later writes to this row find their slots
    // without growing it.
    if (elements.size() < total) {
        elements.resize(total);
    }
    return &elements[static_cast<size_t>(m_firstElement[static_cast<size_t>(column)] + element)];
}

const ElementData* GridModel::FindElement(int row, int column, int element) const
{
    // Going through Cell means that looking into an unwritten row gives null and allocates
    // nothing, unlike Element.
    const ElementSpan cell = Cell(row, column);
    if (element < 0 || element >= static_cast<int>(cell.size())) {
        return nullptr;
    }
    return &cell[static_cast<size_t>(element)];
}

ElementSpan GridModel::Cell(int row, int column) const
{
    if (!IsRow(row) || !IsColumn(column)) {
        return {};
    }
    const ElementList& elements = m_rows[static_cast<size_t>(row)].elements;
    const auto first = static_cast<size_t>(m_firstElement[static_cast<size_t>(column)]);
    // The total at the end of m_firstElement makes column + 1 a valid index for the last column
    // too.
    const auto end = static_cast<size_t>(m_firstElement[static_cast<size_t>(column) + 1]);
    if (elements.size() < end) {
        return {};
    }
    return ElementSpan(elements.data() + first, end - first);
}

void GridModel::updateFirstElements()
{
    // Templates of 2, 0 and 3 elements give {0, 2, 2, 5}; without columns only the 0 remains, so
    // back() is always valid.
    m_firstElement.assign(1, 0);
    for (const GridColumn& column : m_columns) {
        m_firstElement.push_back(m_firstElement.back() + static_cast<int>(column.elements.size()));
    }
}

void GridModel::shiftRowElements(int at, int count)
{
    if (count == 0) {
        return;
    }
    for (Row& row : m_rows) {
        ElementList& elements = row.elements;
        // Rows without a block are skipped, as they get the new layout when first written. A size
        // equal to `at` is let through, for slots added at the very end.
        if (elements.empty() || static_cast<int>(elements.size()) < at) {
            continue;
        }
        if (count > 0) {
            elements.insert(elements.begin() + at, static_cast<size_t>(count), ElementData{});
        } else {
            // count is negative, so at - count lies behind the removed slots: at 2 and count -3
            // give 5.
            const int last = std::min(static_cast<int>(elements.size()), at - count);
            elements.erase(elements.begin() + at, elements.begin() + last);
        }
    }
}

bool GridModel::Merge(int row, int column, int lastRow, int lastColumn)
{
    if (!IsRow(row) || !IsRow(lastRow) || !IsColumn(column) || !IsColumn(lastColumn) || lastRow < row
        || lastColumn < column) {
        return false;
    }
    // A new merge replaces those it overlaps.
    std::erase_if(m_merges, [&](const GridMerge& m) {
        // Two rectangles overlap when both their row and their column ranges meet. Removing these
        // keeps merges disjoint, so the first match in MergeAt is the only one.
        return m.row <= lastRow && m.lastRow >= row && m.column <= lastColumn && m.lastColumn >= column;
    });
    // A single cell is not stored, but the overlapping merges are already gone: merging a cell
    // with itself splits the merge that covered it.
    if (row == lastRow && column == lastColumn) {
        return true;
    }
    m_merges.push_back(GridMerge{row, column, lastRow, lastColumn});
    return true;
}

const GridMerge* GridModel::MergeAt(int row, int column) const
{
    for (const GridMerge& merge : m_merges) {
        if (merge.Contains(row, column)) {
            // The pointer leads into m_merges and holds only until the merges next change.
            return &merge;
        }
    }
    return nullptr;
}

void GridModel::SetCurrent(int row, int column)
{
    // Row and column are checked separately, so one can be set while the other is none.
    m_currentRow = IsRow(row) ? row : -1;
    m_currentColumn = IsColumn(column) ? column : -1;
}
