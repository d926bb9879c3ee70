/*
 * Checks where a pick list goes beside its entry, and how far it is shortened, by calling the
 * placement function with plain coordinates.
 */
#include "outpatient/PickListPlace.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase
{
    const char* name;
    int32_t below, entryTop, height, areaTop, areaBottom;
    int32_t top, placedHeight;
};

// For "neither: more room above", 150 pixels are left under the entry (600 - 450) and 350 above it
// (400 - 50), so the list starts at 50 and is cut to 350.
TEST(PickListPlace, UnderTheEntryAboveItOrOnTheRoomierSide)
{
    const PlaceCase cases[] = {
        {"fits under", 200, 150, 300, 50, 600, 200, 300},
        {"ends on the foot", 200, 150, 400, 50, 600, 200, 400},
        {"past the foot: above", 500, 450, 300, 50, 600, 150, 300},
        {"neither: more room under", 250, 200, 450, 50, 600, 250, 350},
        {"neither: more room above", 450, 400, 450, 50, 600, 50, 350},
        {"entry under the area", 700, 650, 300, 50, 600, 350, 300},
        {"no room at all", 60, 10, 300, 50, 55, 60, 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PickListPlace::Place place =
            PickListPlace::ByEntry(c.below, c.entryTop, c.height, c.areaTop, c.areaBottom);
        EXPECT_EQ(place.top, c.top);
        EXPECT_EQ(place.height, c.placedHeight);
    }
}

} // namespace
