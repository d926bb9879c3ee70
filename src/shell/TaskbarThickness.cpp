/*
 * Finds how thick the desktop's panel is from the difference between a screen's whole geometry and
 * its available part. TaskbarRectFrom turns the two rectangles into a band along one edge,
 * TaskbarThicknessFor measures that band across its short side, and TaskbarThicknessInside takes
 * off what the layout area already leaves out. The two Get functions feed them the primary screen
 * as Qt gives it and the size from DisplayMode, so a bar counts only when both agree on the length
 * of its edge.
 */
#include "shell/TaskbarThickness.h"

#include "core/AppGlobals.h"
#include "shell/DisplayMode.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

TaskbarRect TaskbarRectFrom(const ScreenArea& geometry, const ScreenArea& available)
{
    // In the display's own coordinates, origin at its top left corner.
    const int32_t width = geometry.width;
    const int32_t height = geometry.height;
    const int32_t availLeft = available.left - geometry.left;
    const int32_t availTop = available.top - geometry.top;
    const int32_t availRight = availLeft + available.width;
    const int32_t availBottom = availTop + available.height;
    const bool fullWidth = availLeft == 0 && availRight == width;
    const bool fullHeight = availTop == 0 && availBottom == height;
    // On a 1920 by 1080 display whose available area starts 40 pixels down, the band is {0, 0,
    // 1920, 40}. Panels on two edges match none of the four cases.
    if (fullWidth && availTop > 0 && availBottom == height) {
        return {0, 0, width, availTop};
    }
    if (fullWidth && availTop == 0 && availBottom < height) {
        return {0, availBottom, width, height};
    }
    if (fullHeight && availLeft > 0 && availRight == width) {
        return {0, 0, availLeft, height};
    }
    if (fullHeight && availLeft == 0 && availRight < width) {
        return {availRight, 0, width, height};
    }
    return {};
}

int32_t TaskbarThicknessFor(const TaskbarRect& bar, int32_t displayWidth, int32_t displayHeight)
{
    if (bar.left == 0 && bar.right == displayWidth) {
        return bar.bottom - bar.top;
    }
    if (bar.top == 0 && bar.bottom == displayHeight) {
        return bar.right - bar.left;
    }
    return 0;
}

namespace {

TaskbarRect primaryTaskbar()
{
    TaskbarRect bar;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->geometry();
            const QRect a = screen->availableGeometry();
            // Sizes are passed because QRect's right() and bottom() are one less than the
            // exclusive edges used here.
            bar =
                TaskbarRectFrom({g.left(), g.top(), g.width(), g.height()}, {a.left(), a.top(), a.width(), a.height()});
        }
    }
    return bar;
}

} // namespace

int32_t GetTaskbarThickness()
{
    const TaskbarRect bar = primaryTaskbar();
    const DisplayMode mode;
    return TaskbarThicknessFor(bar, mode.width, mode.height);
}

int32_t TaskbarThicknessInside(
    const TaskbarRect& bar, int32_t displayWidth, int32_t displayHeight, int32_t layoutWidth, int32_t layoutHeight)
{
    const int32_t thickness = TaskbarThicknessFor(bar, displayWidth, displayHeight);
    if (thickness <= 0) {
        return 0;
    }
    // A bar along the top or the bottom eats into the height, one along a side into the width; what the layout area
    // already leaves out of the display on that axis (the bar, a window frame) is not the bar's any more.
    const bool acrossTheWidth = bar.left == 0 && bar.right == displayWidth;
    const int32_t leftOut = acrossTheWidth ? displayHeight - layoutHeight : displayWidth - layoutWidth;
    // With a 40 pixel bar on a height of 1080, a layout 1080 high gives 40, one of 1060 gives 20
    // and one of 1040 gives 0.
    return std::clamp(thickness - leftOut, 0, thickness);
}

int32_t GetLayoutTaskbarThickness()
{
    const TaskbarRect bar = primaryTaskbar();
    const DisplayMode mode;
    return TaskbarThicknessInside(bar, mode.width, mode.height, screenWidth, screenHeight);
}
