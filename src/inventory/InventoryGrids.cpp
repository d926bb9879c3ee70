/*
 * Lays out and fills the text grids of the inventory lists and turns drugs and receipts into the
 * rows those lists show. BuildTextGrid has to run first: it leaves a header in row 0 and one text
 * element in each column, and the row and cell functions rely on both. Data rows start at 1, so
 * clearing or replacing them leaves the header alone. A note shown in place of data also needs
 * AddRowNote to have run after the build.
 */
#include "inventory/InventoryGrids.h"

#include "common/Number.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"

#include <string>
#include <utility>

namespace InventoryGrids {

void BuildTextGrid(AdvancedGridEx& grid, const std::vector<PageTemplates::PickColumn>& columns)
{
    // The lock spans the whole rebuild, from the first deletion to the last caption, and must be
    // paired with the unlock at the end.
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    grid.DeleteColumn(-1, 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto c = static_cast<int32_t>(i);
        grid.InsertColumn(-1, 1, PageTemplates::kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 0, 0, columns[i].width, kRowHeight, fontYaHei16, columns[i].align);
        grid.SetColumnAttribute(c, columns[i].width);
    }
    // The header goes in once the columns and their elements exist, because its captions are
    // written into those elements.
    const int32_t header = grid.InsertItem(-1, 1, 0, kRowHeight);
    for (size_t i = 0; i < columns.size(); ++i) {
        ControlSetElementData_Text(grid,
                                   kCellElement,
                                   header,
                                   static_cast<int32_t>(i),
                                   0,
                                   0,
                                   0,
                                   0,
                                   Text(columns[i].header),
                                   PageTemplates::kHeaderColour);
    }
    grid.UnlockUpdate();
}

std::vector<PageTemplates::PickColumn> ReceiptLineColumns()
{
    using PageTemplates::kCentre;
    using PageTemplates::kLeftMiddle;
    using PageTemplates::kRightMiddle;
    return {{"药品编号", 101, kLeftMiddle},
            {"药品名称", 160, kLeftMiddle},
            {"售价", 80, kRightMiddle},
            {"单位", 80, kRightMiddle},
            {"数量", 80, kRightMiddle},
            {"进价", 80, kRightMiddle},
            {"金额", 80, kRightMiddle},
            {"当前库存", 130, kRightMiddle},
            {"生产日期", 90, kCentre},
            {"有效日期", 90, kCentre}};
}

Text CellText(const AdvancedGridEx& grid, int32_t row, int32_t column)
{
    return grid.GetElementContent(row, column, 0, ElementProperty::kText);
}

void WriteCell(AdvancedGridEx& grid, int32_t row, int32_t column, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, 0, ElementProperty::kAll, 0, 0, text, colour);
}

// Cells land in consecutive columns from `first`: three cells with `first` 2 fill columns 2, 3 and
// 4. The row must already exist, and an empty span writes nothing.
void WriteRow(AdvancedGridEx& grid, int32_t row, std::span<const Text> cells, int32_t first, uint32_t colour)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        WriteCell(grid, row, first + static_cast<int32_t>(i), cells[i], colour);
    }
}

void ClearDataRows(AdvancedGridEx& grid)
{
    // With 5 rows in the grid, 4 are deleted from row 1 on; a count of 1 is the header alone and 0
    // a grid not yet built.
    if (grid.GetItemCount() > 1) {
        grid.DeleteItem(1, grid.GetItemCount() - 1);
    }
}

void ReplaceDataRows(AdvancedGridEx& grid, size_t count)
{
    ClearDataRows(grid);
    if (count > 0) {
        grid.InsertItem(-1, static_cast<int32_t>(count), 0, kRowHeight);
    }
}

namespace {

// The note's element in the first column, after the cell's own text, and its margin.
constexpr int32_t kNoteElement = 1;
constexpr int32_t kNoteMargin = 10;

} // namespace

// The note's element gets index 1 only because BuildTextGrid has put one element in the first
// column; a second call would add another element. Its width is summed from the columns, so it
// must follow their final widths.
void AddRowNote(AdvancedGridEx& grid)
{
    int32_t width = 0;
    for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
        width += grid.GetColumnWidth(c);
    }
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Text(grid,
                                    0,
                                    kNoteElement,
                                    kNoteMargin,
                                    0,
                                    width - kNoteMargin,
                                    kRowHeight,
                                    fontYaHei16,
                                    PageTemplates::kLeftMiddle);
}

void ShowRowNote(AdvancedGridEx& grid, const Text& note)
{
    ReplaceDataRows(grid, 1);
    // The note's element is as wide as all columns together, so row 1 is merged from the first
    // column to the last to give it room.
    grid.MergeCell(1, 0, 1, grid.GetColumnCount() - 1);
    ControlSetElementData_Text(
        grid, kCellElement, 1, 0, kNoteElement, ElementProperty::kAll, 0, 0, note, PageTemplates::kGrey);
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
}

void Release(AdvancedGridEx& grid)
{
    // Locks can nest, so one unlock may not be enough; the loop goes on until the count is down to
    // zero.
    while (grid.LockCount() > 0) {
        grid.UnlockUpdate();
    }
}

// Gives a plain decimal at least two decimals without rounding: "12" becomes "12.00", "3.1000"
// becomes "3.10" and "0.1250" becomes "0.125". Text of any other form, such as an empty one, ".5",
// "12." or one with a unit behind it, comes back unchanged.
Text ShownPrice(const Text& price)
{
    const std::u16string& units = price.Units();
    const auto isDigit = [](char16_t unit) { return unit >= u'0' && unit <= u'9'; };
    size_t at = !units.empty() && units[0] == u'-' ? 1 : 0;
    const size_t integerFrom = at;
    while (at < units.size() && isDigit(units[at])) {
        ++at;
    }
    if (at == integerFrom) {
        return price;
    }
    size_t decimals = 0;
    if (at < units.size() && units[at] == u'.') {
        ++at;
        while (at < units.size() && isDigit(units[at])) {
            ++at;
            ++decimals;
        }
        if (decimals == 0) {
            return price;
        }
    }
    if (at != units.size()) {
        return price;
    }
    std::u16string shown = units;
    if (decimals == 0) {
        shown += u'.';
    }
    // Only zeros beyond the second decimal go, so a significant third decimal stays.
    for (; decimals > 2 && shown.back() == u'0'; --decimals) {
        shown.pop_back();
    }
    for (; decimals < 2; ++decimals) {
        shown += u'0';
    }
    return Text(std::move(shown));
}

ListedRow ListedDrug(const DrugItem& drug)
{
    return {drug.herbid,
            {drug.name,
             drug.origin,
             drug.drugType,
             drug.specifications,
             drug.supplierId,
             drug.purchasePrice,
             drug.salePrice,
             drug.stockQuantity}};
}

ListedRow ListedReceipt(const ReceiptListRow& receipt)
{
    // A blank amount stays empty instead of being shown as a number; any other is formatted with 2
    // decimals.
    const Text amount = receipt.totalAmount.Trimmed();
    return {receipt.purchaseReceiptId,
            {receipt.supplier,
             receipt.itemCode,
             receipt.inboundQuantity,
             amount.IsEmpty() ? amount : Number::Format(Number::ParseLeading(amount), 2),
             receipt.operatorId}};
}

} // namespace InventoryGrids
