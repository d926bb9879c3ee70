#pragma once

#include "common/exui/GridElement.h"
#include "common/exui/RowOffsets.h"

#include <vector>

// One rectangle of merged cells: the cell at (row, column) spans the others and draws their area.
struct GridMerge
{
    int row = 0;
    int column = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool Contains(int r, int c) const { return r >= row && r <= lastRow && c >= column && c <= lastColumn; }
};

// The data of an element grid: columns with their element styles, rows with their heights and the
// elements' content of every cell, merged cells and the current row and column. Rows hold no cell data
// until something is written into them, so appending many rows stays cheap.
class GridModel
{
public:
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    // Inserts `count` columns before `index` (-1 or past the end: appends); gives the first new index.
    int InsertColumns(int index, int count, int width);
    // Deletes `count` columns from `index`; index -1 deletes all.
    void DeleteColumns(int index, int count);
    bool SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    int ColumnLeft(int column) const;
    int TotalWidth() const { return ColumnLeft(ColumnCount()); }
    // The column under x, or -1.
    int ColumnAt(int x) const;

    // Inserts `count` element styles into a column's template before `position` (-1: appends); gives the
    // first new index, -1 for a column that does not exist. Cells keep their content by element.
    int InsertElements(int column, int position, int count);
    ElementStyle* Style(int column, int element);
    const std::vector<ElementStyle>& Styles(int column) const
    {
        return m_columns[static_cast<size_t>(column)].elements;
    }

    int RowCount() const { return m_heights.Count(); }
    // Inserts `count` rows of `height` before `index` (-1 or past the end: appends); gives the first new
    // index, -1 when count is not positive.
    int InsertRows(int index, int count, int height);
    // Deletes `count` rows from `index`; index -1 deletes all. The range is cut to the rows there are.
    void DeleteRows(int index, int count);
    const RowOffsets& Heights() const { return m_heights; }
    bool SetRowHeight(int row, int height);
    int RowHeight(int row) const { return IsRow(row) ? m_heights.Height(row) : 0; }

    // The content of an element of a cell, created on demand; null outside the rows, columns and the
    // column's template.
    ElementData* Element(int row, int column, int element);
    const ElementData* FindElement(int row, int column, int element) const;
    // The content of a cell; empty when nothing was written into its row.
    ElementSpan Cell(int row, int column) const;

    bool Merge(int row, int column, int lastRow, int lastColumn);
    // The merge that covers the cell, or null.
    const GridMerge* MergeAt(int row, int column) const;
    const std::vector<GridMerge>& Merges() const { return m_merges; }

    int CurrentRow() const { return m_currentRow; }
    int CurrentColumn() const { return m_currentColumn; }
    // Out-of-range values mean none (-1).
    void SetCurrent(int row, int column);
    void SetCurrentRow(int row) { SetCurrent(row, m_currentColumn); }
    void SetCurrentColumn(int column) { SetCurrent(m_currentRow, column); }

    bool IsRow(int row) const { return row >= 0 && row < RowCount(); }
    bool IsColumn(int column) const { return column >= 0 && column < ColumnCount(); }

private:
    // A row's elements of all columns in one block (column c's from m_firstElement[c]), so that a row
    // costs one allocation however many cells it has; empty until something is written into the row.
    struct Row
    {
        ElementList elements;
    };

    void updateFirstElements();
    // Inserts (count > 0) or removes (count < 0) element slots at `at` in every row that holds elements.
    void shiftRowElements(int at, int count);

    std::vector<GridColumn> m_columns;
    std::vector<int> m_firstElement{0}; // per column, plus the total at the end
    std::vector<Row> m_rows;
    RowOffsets m_heights;
    std::vector<GridMerge> m_merges;
    int m_currentRow = -1;
    int m_currentColumn = -1;
};
