#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <string>

// What a person sees on the real screen, for the tests that run the program under Xvfb (ScreenTestMain):
// grabs of the whole screen, waits on what they show, pixel counts, and PNG files to look at afterwards.
namespace ScreenShots {

// The whole screen as drawn now, after the pending paints have reached the X server.
QImage Grab();
// Grabs the screen until `shows` holds for the picture (the event loop turns in between), at most `ms`; the
// last picture goes to `last` when given.
bool WaitUntilShown(const std::function<bool(const QImage&)>& shows, int ms = 10000, QImage* last = nullptr);
// Writes the picture as `<folder>/<name>.png`: the folder is $VANTIRO_SCREEN_SHOTS, or "screenshots" in the
// working folder. Returns the path, empty when it could not be written.
std::string Save(const QImage& picture, const std::string& name);

// How many pixels of `area` match.
int CountPixels(const QImage& picture, const QRect& area, const std::function<bool(QRgb)>& matches);
// How many separate runs of matching pixels the row `y` has between `left` and `right` (inclusive).
int CountRuns(const QImage& picture, int y, int left, int right, const std::function<bool(QRgb)>& matches);
// Within `tolerance` per channel.
bool Near(QRgb pixel, QRgb wanted, int tolerance = 8);
// Text and line work: clearly darker than a light background.
bool Dark(QRgb pixel);

} // namespace ScreenShots
