#pragma once

#include "shell/api/PageTemplates.h"

#include <cstdint>
#include <vector>

class AdvancedGridEx;

// The inventory page's lists: rows 40 pixels high, a header row 0 whose captions the handlers keep.
namespace InventoryGrids {

constexpr int32_t kRowHeight = 40;

// One text per cell over the whole cell, fixed column widths, and the header row.
void BuildTextGrid(AdvancedGridEx& grid, const std::vector<PageTemplates::PickColumn>& columns);
// Removes every row but the header row.
void ClearDataRows(AdvancedGridEx& grid);
// Ends every suspension of the list's redrawing.
void Release(AdvancedGridEx& grid);

} // namespace InventoryGrids
