#pragma once

#include <cstdint>

// The taskbar's rectangle on the primary display, in pixels of that display (right and bottom exclusive);
// all 0 when there is none.
struct TaskbarRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A rectangle given as left, top, width, height.
struct ScreenArea
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The band that the desktop keeps for its panel along one whole edge: the part of the screen's geometry
// outside its available geometry, when that part is one full-width or full-height strip; all 0 otherwise.
TaskbarRect TaskbarRectFrom(const ScreenArea& geometry, const ScreenArea& available);

// The thickness of a taskbar that spans a whole edge of a display of the given size: its height when it runs
// along the top or bottom, its width when it runs along the left or right, otherwise 0.
int32_t TaskbarThicknessFor(const TaskbarRect& bar, int32_t displayWidth, int32_t displayHeight);

// The thickness of the primary display's panel, in pixels, or 0.
int32_t GetTaskbarThickness();

// What the layouts keep clear of the taskbar: the part of its thickness that lies inside the area the pages are laid
// out on, `layoutWidth` by `layoutHeight` at the display's far side from the bar. A layout area measured on the
// whole display holds all of it; one measured inside the work area, which already ends at the bar, holds none.
int32_t TaskbarThicknessInside(
    const TaskbarRect& bar, int32_t displayWidth, int32_t displayHeight, int32_t layoutWidth, int32_t layoutHeight);

// The same for the primary display's panel and the screen size the pages are laid out from (screenWidth,
// screenHeight): the value the main window records as taskbarThickness and the formula editor reads.
int32_t GetLayoutTaskbarThickness();
