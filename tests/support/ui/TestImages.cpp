/*
 * Fills a square image with one colour, encodes it as PNG into a memory buffer and returns those
 * bytes without a disk file.
 */
#include "support/ui/TestImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

ByteBuffer SolidPng(int side, const QColor& colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}
