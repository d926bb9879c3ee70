#pragma once

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/Keyboard.h"

#include <cstddef>
#include <cstdint>

// The keys of the consultation form's pick lists, in the list itself or in the box that searches it. A key
// counts only while it is down (a replayed or stale key event moves and takes nothing).
namespace PickListKeys {

inline int32_t CurrentRow(const AdvancedGridEx& grid)
{
    return static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt());
}

// Up and Down move the picked row: Up never reaches the header row 0 and stops at row 1, Down stops at the
// last row, Down with nothing picked starts at row 0. Whatever the key, the picked row is scrolled into view.
// Gives the row that was picked before the key.
inline int32_t Move(AdvancedGridEx& grid, int32_t key)
{
    const int32_t row = CurrentRow(grid);
    if (key == Keyboard::kUp && Keyboard::IsDown(key)) {
        grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row > 1 ? row - 1 : 1);
    } else if (key == Keyboard::kDown && Keyboard::IsDown(key)) {
        grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row == grid.GetItemCount() - 1 ? row : row + 1);
    }
    const int32_t now = CurrentRow(grid);
    if (now >= 0) {
        grid.GuaranteeVisible(now, 0, 1);
    }
    return row;
}

// Only the header row stays.
inline void KeepHeader(AdvancedGridEx& grid)
{
    if (grid.GetItemCount() > 1) {
        grid.DeleteItem(1, grid.GetItemCount() - 1);
    }
}

// A new text is asked for: until its answer the list offers none of the last one's rows, to Enter or to a click.
inline void OfferNothing(AdvancedGridEx& grid)
{
    KeepHeader(grid);
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
}

inline bool IsEnter(int32_t key)
{
    return key == Keyboard::kEnter && Keyboard::IsDown(key);
}

// The row cache entry of a pick-list row: row r shows entry r - 1 below the header row; nothing for the
// header row, no row or a row the cache does not reach.
template <class Cache> const typename Cache::value_type* CacheEntry(const Cache& cache, int32_t row)
{
    if (row < 1 || static_cast<size_t>(row) > cache.size()) {
        return nullptr;
    }
    return &cache[static_cast<size_t>(row - 1)];
}

} // namespace PickListKeys
