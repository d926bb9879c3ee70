/*
 * Checks the geometry that finds how thick the taskbar is and how much of it the layouts must
 * leave free, plus a read of the primary display's mode. TaskbarRectFrom turns a screen and its
 * available area into a bar rectangle, TaskbarThicknessFor turns that rectangle into one number,
 * and TaskbarThicknessInside reduces it to the part within the layout area. These tests pass plain
 * numbers and need no real display. DisplayMode and GetTaskbarThickness read the running platform
 * instead.
 */
#include "shell/DisplayMode.h"
#include "shell/TaskbarThickness.h"

#include <gtest/gtest.h>

namespace {

struct ThicknessCase
{
    // Goes to SCOPED_TRACE, so a failing row can be told from its neighbours.
    const char* name;
    TaskbarRect bar;
    int32_t width;
    int32_t height;
    int32_t expected;
};

TEST(GetTaskbarThickness, SpansAWholeEdgeOrCountsNothing)
{
    // Rectangles are left, top, right, bottom. A bar counts only if it covers a full edge of the
    // display: one reaching 1600 of 1920 pixels gives 0 although it touches the bottom.
    const ThicknessCase cases[] = {
        {"bottom", {0, 1040, 1920, 1080}, 1920, 1080, 40},
        {"top", {0, 0, 1920, 30}, 1920, 1080, 30},
        {"left", {0, 0, 62, 1080}, 1920, 1080, 62},
        {"right", {1858, 0, 1920, 1080}, 1920, 1080, 62},
        {"narrower than the display", {0, 1040, 1600, 1080}, 1920, 1080, 0},
        {"on another display", {1920, 1040, 3840, 1080}, 1920, 1080, 0},
        {"no taskbar", {0, 0, 0, 0}, 1920, 1080, 0},
        {"no taskbar and no display mode", {0, 0, 0, 0}, 0, 0, 0},
    };
    for (const ThicknessCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TaskbarThicknessFor(c.bar, c.width, c.height), c.expected);
    }
}

struct BandCase
{
    const char* name;
    ScreenArea available;
    TaskbarRect expected;
};

TEST(GetTaskbarThickness, ThePanelIsTheBandOutsideTheAvailableArea)
{
    // ScreenArea holds a position and a size, TaskbarRect holds edges. The top row's area starts
    // at 30 and is 1050 high, so it ends at 1080 and leaves the band 0 to 30. With two panels, 30
    // pixels go at the top and 40 at the bottom; no single band describes that, so the result is
    // the zero rectangle.
    const ScreenArea screen{0, 0, 1920, 1080};
    const BandCase cases[] = {
        {"bottom", {0, 0, 1920, 1040}, {0, 1040, 1920, 1080}},
        {"top", {0, 30, 1920, 1050}, {0, 0, 1920, 30}},
        {"left", {62, 0, 1858, 1080}, {0, 0, 62, 1080}},
        {"right", {0, 0, 1858, 1080}, {1858, 0, 1920, 1080}},
        {"none", {0, 0, 1920, 1080}, {0, 0, 0, 0}},
        {"two panels", {0, 30, 1920, 1010}, {0, 0, 0, 0}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskbarRect bar = TaskbarRectFrom(screen, c.available);
        EXPECT_EQ(bar.left, c.expected.left);
        EXPECT_EQ(bar.top, c.expected.top);
        EXPECT_EQ(bar.right, c.expected.right);
        EXPECT_EQ(bar.bottom, c.expected.bottom);
        // A band 1920 wide lies along the top or bottom, so its height is the thickness; otherwise
        // its width is. The zero rectangle yields 0 by the second branch.
        EXPECT_EQ(TaskbarThicknessFor(bar, screen.width, screen.height),
                  c.expected.right - c.expected.left == 1920 ? c.expected.bottom - c.expected.top
                                                             : c.expected.right - c.expected.left);
    }
    // A second display to the right: its own coordinates start at its left edge.
    const TaskbarRect second = TaskbarRectFrom({1920, 0, 1280, 1024}, {1920, 0, 1280, 984});
    // The missing band is 1024 - 984 = 40. It counts only if TaskbarRectFrom has subtracted the
    // origin 1920, since a bar starting at 1920 would be taken for another display's.
    EXPECT_EQ(TaskbarThicknessFor(second, 1280, 1024), 40);
}

struct InsideCase
{
    const char* name;
    TaskbarRect bar;
    int32_t displayWidth;
    int32_t displayHeight;
    int32_t layoutWidth;
    int32_t layoutHeight;
    int32_t expected;
};

// What the layouts keep clear of the bar: all of it where the pages are laid out on the whole display, none where
// they are laid out on the work area (which ends at the bar), whatever else the area leaves out (a title bar).
TEST(GetTaskbarThickness, OnlyWhatLiesInsideTheLayoutAreaCounts)
{
    // The bar loses whatever the layout area already leaves out. With a layout 1060 high, 20 of
    // the bar's 40 pixels remain inside (1040 to 1060); at 1040 or 709 none do.
    const InsideCase cases[] = {
        {"bottom, the whole display", {0, 1040, 1920, 1080}, 1920, 1080, 1920, 1080, 40},
        {"bottom, the work area", {0, 1040, 1920, 1080}, 1920, 1080, 1920, 1040, 0},
        {"bottom, a maximised window's inside", {0, 728, 1366, 768}, 1366, 768, 1366, 709, 0},
        {"bottom, part of it inside", {0, 1040, 1920, 1080}, 1920, 1080, 1920, 1060, 20},
        {"left, the whole display", {0, 0, 62, 1080}, 1920, 1080, 1920, 1080, 62},
        {"left, the work area", {0, 0, 62, 1080}, 1920, 1080, 1858, 1080, 0},
        {"top, a window's inside under it", {0, 0, 1920, 30}, 1920, 1080, 1920, 1031, 0},
        {"no bar", {0, 0, 0, 0}, 1920, 1080, 1920, 1080, 0},
        {"a bar on another display", {1920, 1040, 3840, 1080}, 1920, 1080, 1920, 1080, 0},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TaskbarThicknessInside(c.bar, c.displayWidth, c.displayHeight, c.layoutWidth, c.layoutHeight),
                  c.expected);
    }
}

TEST(DisplayMode, ReadsThePrimaryDisplay)
{
    const DisplayMode mode;
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.height, 0);
    EXPECT_GT(mode.bitsPerPixel, 0);
    // The clone owns its fields: widening it by one must make it unequal to the original, which is
    // const.
    const auto copy = mode.CloneObject();
    EXPECT_TRUE(copy->Equals(mode));
    copy->width += 1;
    EXPECT_FALSE(copy->Equals(mode));
    // The offscreen display has no panel.
    EXPECT_EQ(GetTaskbarThickness(), 0);
}

} // namespace
