#include "inventory/InventoryGrids.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"

namespace InventoryGrids {

void BuildTextGrid(AdvancedGridEx& grid, const std::vector<PageTemplates::PickColumn>& columns)
{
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

void ClearDataRows(AdvancedGridEx& grid)
{
    if (grid.GetItemCount() > 1) {
        grid.DeleteItem(1, grid.GetItemCount() - 1);
    }
}

void Release(AdvancedGridEx& grid)
{
    while (grid.LockCount() > 0) {
        grid.UnlockUpdate();
    }
}

} // namespace InventoryGrids
