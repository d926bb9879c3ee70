#pragma once

#include <algorithm>
#include <cstdint>

// Where a pick list that opens under the entry it serves is placed: under the entry where it ends above the
// foot of the area it must stay in (the page), else above the entry where it fits under the area's top,
// else on the side with more room, shortened to that room.
namespace PickListPlace {

struct Place
{
    int32_t top;
    int32_t height;
};

// `below` is where the list starts under the entry, `entryTop` the entry's top (a list above it ends there).
inline Place ByEntry(int32_t below, int32_t entryTop, int32_t height, int32_t areaTop, int32_t areaBottom)
{
    const int32_t roomBelow = areaBottom - below;
    const int32_t roomAbove = entryTop - areaTop;
    if (height <= roomBelow) {
        return {below, height};
    }
    if (height <= roomAbove) {
        return {entryTop - height, height};
    }
    if (roomBelow >= roomAbove) {
        return {below, std::max(roomBelow, 0)};
    }
    return {areaTop, std::max(roomAbove, 0)};
}

} // namespace PickListPlace
