#include "shell/TaskbarThickness.h"

#include "shell/DisplayMode.h"

#include <QGuiApplication>
#include <QScreen>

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

int32_t GetTaskbarThickness()
{
    TaskbarRect bar;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->geometry();
            const QRect a = screen->availableGeometry();
            bar =
                TaskbarRectFrom({g.left(), g.top(), g.width(), g.height()}, {a.left(), a.top(), a.width(), a.height()});
        }
    }
    const DisplayMode mode;
    return TaskbarThicknessFor(bar, mode.width, mode.height);
}
