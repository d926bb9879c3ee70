#include "shell/api/PageGeometry.h"

#include <array>
#include <gtest/gtest.h>

namespace {

struct PickListCase
{
    int32_t screenWidth;
    std::array<int32_t, 6> chargeItems;
    std::array<int32_t, 5> addresses;
};

TEST(PageGeometry, PickListColumnsFollowTheScreenWidth)
{
    const PickListCase cases[] = {
        {1920, {415, 124, 124, 124, 124, 123}, {69, 172, 241, 604, 0}},
        // Narrower screens keep the figures' four-character captions on one line; the name gives up the room.
        {1366, {178, 68, 68, 68, 68, 67}, {34, 87, 120, 301, 0}},
        {1280, {97, 68, 68, 68, 68, 67}, {29, 74, 101, 254, 0}},
        // Exactly as wide as the columns beside the lists: nothing is left for them.
        {815, {1, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0}},
        // Narrower still: no width goes below zero.
        {640, {1, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0}},
        {0, {1, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0}},
    };
    for (const PickListCase& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        EXPECT_EQ(PageGeometry::ChargeItemPickerColumns(c.screenWidth), c.chargeItems);
        EXPECT_EQ(PageGeometry::AddressPickerColumns(c.screenWidth), c.addresses);
    }
    EXPECT_EQ(PageGeometry::PickListWidth(1920), 1105);
    EXPECT_EQ(PageGeometry::PickListWidth(1366), 551);
}

// A page fills what a person sees below the navigation bar: the inside of a maximised window on the work area
// whole, a bare screen whole, and on a bare screen with a panel everything above the panel.
TEST(PageGeometry, PagesEndAtTheFootOfWhatIsSeen)
{
    struct Case
    {
        int32_t screenHeight;
        int32_t taskbarInside;
        int32_t pageHeight;
    };
    const Case cases[] = {
        {709, 0, 629},   // 1366x768 under a 40-pixel panel and a title bar: the work area already leaves both out
        {1080, 0, 1000}, // a bare 1920x1080 screen
        {1080, 40, 960}, // a bare screen with a panel along its foot
        {60, 0, 0},      // lower than the navigation bar: nothing, never less
        {709, -5, 629},  // no panel is never a negative one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenHeight);
        EXPECT_EQ(PageGeometry::PageHeight(c.screenHeight, 80, c.taskbarInside), c.pageHeight);
    }
}

TEST(PageGeometry, PatientSearchColumnsHideTheFirstAndLast)
{
    const std::array<int32_t, 7> expected = {0, 100, 50, 50, 150, 301, 0};
    EXPECT_EQ(PageGeometry::PatientSearchColumns(), expected);
}

TEST(PageGeometry, RecordImageCard)
{
    EXPECT_EQ(PageGeometry::kRecordImageListWidth, 465);
    EXPECT_EQ(PageGeometry::kRecordImageColumnWidth, 455);
    EXPECT_EQ(PageGeometry::kRecordImageCardHeight, 604);
}

TEST(PageGeometry, LoadingPictureIsCentredAcrossTheScreen)
{
    EXPECT_EQ(PageGeometry::LoadingPictureLeft(1920, 64), 928);
    EXPECT_EQ(PageGeometry::LoadingPictureLeft(1366, 65), 650);
    EXPECT_EQ(PageGeometry::LoadingPictureTop(601), 300);
    EXPECT_EQ(PageGeometry::LoadingPictureTop(0), 0);
}

} // namespace
