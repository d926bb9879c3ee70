/*
 * Takes pictures of the screen and judges them by predicates the caller supplies. Grab feeds
 * WaitUntilShown, which can hand its last picture on, so that a wait that failed can still be
 * counted or saved as it was judged.
 */
#include "support/screen/ScreenShots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <cstring>

namespace ScreenShots {

QImage Grab()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    // Window 0 stands for the whole screen; one fixed format keeps the pixels alike whatever the
    // screen's depth.
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool WaitUntilShown(const std::function<bool(const QImage&)>& shows, int ms, QImage* last)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QImage picture = Grab();
        // A failed grab counts as not shown, and `shows` never gets a null picture.
        const bool shown = !picture.isNull() && shows(picture);
        if (last != nullptr) {
            *last = picture;
        }
        if (shown) {
            return true;
        }
        // Checked after the grab, so even `ms` = 0 looks once; a call may overrun by a grab and a
        // wait.
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(20);
    }
}

std::string Save(const QImage& picture, const std::string& name)
{
    const char* chosen = std::getenv("VANTIRO_SCREEN_SHOTS");
    const QString folder = chosen != nullptr && std::strlen(chosen) > 0 ? QString::fromLocal8Bit(chosen)
                                                                        : QDir::current().filePath("screenshots");
    if (!QDir().mkpath(folder)) {
        return {};
    }
    const QString path = QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    return picture.save(path, "PNG") ? path.toStdString() : std::string();
}

int CountPixels(const QImage& picture, const QRect& area, const std::function<bool(QRgb)>& matches)
{
    // Clipping keeps pixel() in range; an area wholly outside leaves an empty rectangle and counts
    // 0.
    const QRect inside = area.intersected(picture.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += matches(picture.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

int CountRuns(const QImage& picture, int y, int left, int right, const std::function<bool(QRgb)>& matches)
{
    if (y < 0 || y >= picture.height()) {
        return 0;
    }
    int runs = 0;
    bool inRun = false;
    for (int x = std::max(left, 0); x <= std::min(right, picture.width() - 1); ++x) {
        const bool hit = matches(picture.pixel(x, y));
        // Only the step from no match to match counts: no, yes, yes, no, yes makes 2.
        runs += hit && !inRun ? 1 : 0;
        inRun = hit;
    }
    return runs;
}

bool Near(QRgb pixel, QRgb wanted, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(wanted)) <= tolerance && std::abs(qGreen(pixel) - qGreen(wanted)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(wanted)) <= tolerance;
}

bool Dark(QRgb pixel)
{
    // qGray weighs the channels 11:16:5, so pure red (87) is dark and pure yellow (215) is not.
    return qGray(pixel) < 160;
}

} // namespace ScreenShots
