/*
 * Takes one reading of the primary screen when constructed, then copies, compares and streams
 * those four numbers. A later change of the screen does not reach an existing object.
 */
#include "shell/DisplayMode.h"

#include "common/ObjectStream.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

DisplayMode::DisplayMode()
{
    // Without a GUI application (a window-free caller) there is no display to read.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    bitsPerPixel = screen->depth();
    // Qt gives the geometry in device-independent pixels: a 3840-pixel-wide screen at a scale
    // factor of 2 reads as 1920.
    width = screen->geometry().width();
    height = screen->geometry().height();
    // Rounded, not cut off: 59.94 Hz is kept as 60.
    refreshRate = static_cast<int32_t>(std::lround(screen->refreshRate()));
}

void DisplayMode::CopyContent(const DisplayMode& source)
{
    CopyHeaderFrom(source);
    bitsPerPixel = source.bitsPerPixel;
    width = source.width;
    height = source.height;
    refreshRate = source.refreshRate;
}

bool DisplayMode::ContentEquals(const DisplayMode& other) const
{
    return bitsPerPixel == other.bitsPerPixel && width == other.width && height == other.height
           && refreshRate == other.refreshRate;
}

void DisplayMode::Serialize(ObjectStream& stream) const
{
    // The values carry no tags, so this order must stay the same as in Deserialize.
    stream.WriteInt32(bitsPerPixel);
    stream.WriteInt32(width);
    stream.WriteInt32(height);
    stream.WriteInt32(refreshRate);
}

void DisplayMode::Deserialize(ObjectStream& stream)
{
    stream.ReadInt32(bitsPerPixel);
    stream.ReadInt32(width);
    stream.ReadInt32(height);
    stream.ReadInt32(refreshRate);
}
