#pragma once

#include <cstdint>
#include <optional>

class AdvancedGridEx;
class EditBoxEx;

// The one rule of Enter for every pick list, pressed in its search box or in the list itself: Enter takes a row
// only from a list that is shown for the text its box holds. A hidden list still holds the rows of its last search
// and an empty box has searched for nothing: Enter then takes nothing at all, so a stray Enter after a pick never
// takes the picked row again. Pages whose list can still show an earlier text's rows keep no row current until the
// answer to the new text has come.
namespace PickListEnter {

// The row an Enter takes from `list`, searched by `box`: the list's current row (the header row or none are the
// page's to refuse), or nothing when the list is hidden or the box empty.
std::optional<int32_t> Row(const AdvancedGridEx& list, const EditBoxEx& box);

} // namespace PickListEnter
