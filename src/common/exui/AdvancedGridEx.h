#pragma once

#include "common/exui/ElementHost.h"
#include "common/exui/ExuiControl.h"

class ElementGridWidget;

// The kit's advanced grid: rows of cells holding numbered elements, painted by one ElementGridWidget.
// Events: common 15 (element) with (0x10000, row, column, element, 0, 0, 0, 0) for a click in a cell
// (element -1 when the click hit no element); own 0 (item selected) with (row, column, 0, 2) when the user
// presses a row; own 6 (double-clicked) with (row, column, 0, 2); the common key-down event with the
// virtual-key code in the third value. Setting the current row by attribute raises nothing.
// The grid has no editor of its own: a box laid over a cell takes the typing, and its content-changed event writes the
// cell (and any line kept for it) on every edit, so that a press reads what the box shows, Entered or not.
class AdvancedGridEx : public ExuiControl, public ElementHost
{
public:
    static constexpr int kOwnEventCount = 10;
    static constexpr int kOwnItemSelected = 0;
    static constexpr int kOwnItemDoubleClicked = 6;
    static constexpr int32_t kElementClickCode = 0x10000;
    static constexpr int32_t kItemPickCode = 2;
    // Attributes: current row (-1 none), current column, display style flags (1 current row shaded,
    // 2 hovered row shaded, 4 grid lines), scroll bar flags (1 vertical, 16 horizontal, shown as needed).
    static constexpr int32_t kAttributeCurrentRow = 8;
    static constexpr int32_t kAttributeCurrentColumn = 9;
    static constexpr int32_t kAttributeDisplayStyle = 20;
    static constexpr int32_t kAttributeScrollBars = 21;

    AdvancedGridEx();
    ~AdvancedGridEx() override;

    // Rows. An index of -1 (or past the end) appends; gives the first new row, -1 when nothing was
    // inserted (or the call came from another thread and was carried to the UI thread).
    int32_t InsertItem(int32_t index, int32_t count, int32_t data, int32_t height);
    // (-1, any) deletes every row; otherwise `count` rows from `index`, cut to the rows there are.
    void DeleteItem(int32_t index, int32_t count);
    int32_t GetItemCount() const;
    void SetItemHeight(int32_t row, int32_t height);
    int32_t GetItemHeight(int32_t row) const;
    // Makes (firstRow, firstColumn) the current cell when `selected` is 1; 0 clears a current cell that
    // lies in the range.
    void SetItemSelected(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn, int32_t selected);
    // Scrolls the row (and the column) into view.
    void GuaranteeVisible(int32_t row, int32_t column, int32_t mode);

    // Columns: the same index rules as rows.
    int32_t InsertColumn(int32_t index, int32_t count, int32_t width);
    void DeleteColumn(int32_t index, int32_t count);
    void SetColumnAttribute(int32_t column, int32_t width);
    int32_t GetColumnWidth(int32_t column) const;
    int32_t GetColumnCount() const;
    // The cell (firstRow, firstColumn) spans up to (lastRow, lastColumn) and draws their area.
    void MergeCell(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn);

    // The layout's "display" option is the display style the grid starts with (attribute 20).
    void ApplyLayout(const ExuiLayoutEntry& entry) override;
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;

    int32_t InsertElements(int32_t column, int32_t position, int32_t count) override;
    void SetElementLook(int32_t column, int32_t element, const ElementLook& look) override;
    void SetElementContent(
        int32_t row, int32_t column, int32_t element, int32_t properties, const ElementContent& content) override;
    Text GetElementContent(int32_t row, int32_t column, int32_t element, int32_t property) const override;

    // The painted view (null before the layout creates it); for the inspector.
    ElementGridWidget* GridWidget() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    void onUpdateLockChanged(bool locked) override;
};

// The kit's grid operations, under the kit's names.
inline int32_t InsertItem_AdvancedGridEx(AdvancedGridEx& g, int32_t index, int32_t count, int32_t data, int32_t height)
{
    return g.InsertItem(index, count, data, height);
}
inline void DeleteItem_AdvancedGridEx(AdvancedGridEx& g, int32_t index, int32_t count)
{
    g.DeleteItem(index, count);
}
inline int32_t GetItemCount_AdvancedGridEx(const AdvancedGridEx& g)
{
    return g.GetItemCount();
}
inline void SetItemHeight_AdvancedGridEx(AdvancedGridEx& g, int32_t row, int32_t height)
{
    g.SetItemHeight(row, height);
}
inline int32_t GetItemHeight_AdvancedGridEx(const AdvancedGridEx& g, int32_t row)
{
    return g.GetItemHeight(row);
}
inline void SetItemSelected_AdvancedGridEx(
    AdvancedGridEx& g, int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn, int32_t selected)
{
    g.SetItemSelected(firstRow, firstColumn, lastRow, lastColumn, selected);
}
inline void GuaranteeVisible_AdvancedGridEx(AdvancedGridEx& g, int32_t row, int32_t column, int32_t mode)
{
    g.GuaranteeVisible(row, column, mode);
}
inline int32_t InsertColumn_AdvancedGridEx(AdvancedGridEx& g, int32_t index, int32_t count, int32_t width)
{
    return g.InsertColumn(index, count, width);
}
inline void DeleteColumn_AdvancedGridEx(AdvancedGridEx& g, int32_t index, int32_t count)
{
    g.DeleteColumn(index, count);
}
inline void SetColumnAttribute_AdvancedGridEx(AdvancedGridEx& g, int32_t column, int32_t width)
{
    g.SetColumnAttribute(column, width);
}
inline int32_t GetColumnCount_AdvancedGridEx(const AdvancedGridEx& g)
{
    return g.GetColumnCount();
}
inline void
MergeCell_AdvancedGridEx(AdvancedGridEx& g, int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn)
{
    g.MergeCell(firstRow, firstColumn, lastRow, lastColumn);
}
inline void SetAttribute_AdvancedGridEx(AdvancedGridEx& g, int32_t attribute, const ExuiValue& value)
{
    g.SetAttribute(attribute, value);
}
inline ExuiValue GetAttribute_AdvancedGridEx(const AdvancedGridEx& g, int32_t attribute)
{
    return g.GetAttribute(attribute);
}
