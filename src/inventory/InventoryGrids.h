#pragma once

#include "common/Text.h"
#include "core/ListOutcome.h"
#include "core/replies/InventoryReplies.h"
#include "shell/api/PageTemplates.h"

#include <cstdint>
#include <span>
#include <vector>

class AdvancedGridEx;

// The inventory page's lists: rows 40 pixels high, a header row 0 whose captions the handlers keep.
namespace InventoryGrids {

constexpr int32_t kRowHeight = 40;

// One text per cell over the whole cell, fixed column widths, and the header row.
void BuildTextGrid(AdvancedGridEx& grid, const std::vector<PageTemplates::PickColumn>& columns);
// The columns a purchase receipt's lines share wherever they are shown, the booked receipt's detail and the
// stock-in window: drug number and name, sale price, unit, quantity, purchase price, amount, stock, production
// and expiry dates.
std::vector<PageTemplates::PickColumn> ReceiptLineColumns();
// The text of a cell, and a cell's text written over the whole cell.
Text CellText(const AdvancedGridEx& grid, int32_t row, int32_t column);
void WriteCell(
    AdvancedGridEx& grid, int32_t row, int32_t column, const Text& text, uint32_t colour = PageTemplates::kGrey);
// The cells of a row from column `first` on, in one colour.
void WriteRow(AdvancedGridEx& grid,
              int32_t row,
              std::span<const Text> cells,
              int32_t first = 0,
              uint32_t colour = PageTemplates::kGrey);
// Removes every row but the header row.
void ClearDataRows(AdvancedGridEx& grid);
// Removes every row but the header row and adds `count` empty rows, 1 to `count`, for a list's new page.
void ReplaceDataRows(AdvancedGridEx& grid, size_t count);
// A list that can say something in place of its rows: a text element of its first column as wide as the list,
// drawn only in a row whose cells are one. Added once the columns stand.
void AddRowNote(AdvancedGridEx& grid);
// The list shows `note` alone, in one row across its columns, and no row is current.
void ShowRowNote(AdvancedGridEx& grid, const Text& note);
// Ends every suspension of the list's redrawing.
void Release(AdvancedGridEx& grid);
// A catalogue price as the list shows every price: a plain decimal number with at least two decimals, and none
// past the second that is a trailing zero ("0.11000" as "0.11", "0.5" as "0.50", "0.00050" as "0.0005"); the
// value is never changed, and a text that is no plain number is shown as it came.
Text ShownPrice(const Text& price);
// A drug as the catalogue lists it (its name, origin, type, pack size (规格), maker, prices and stock) under its id.
ListedRow ListedDrug(const DrugItem& drug);
// A receipt as the receipt list shows it (supplier, kinds, quantity, amount, clerk) under its number; the amount is
// read as a figure, with or without its currency.
ListedRow ListedReceipt(const ReceiptListRow& receipt);

} // namespace InventoryGrids
