#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>

// The QR pictures of the WeChat log-in and binding: a link encoded as a QR code (version 10 at least, level
// H, 8-bit, case-sensitive) and drawn as a 24-bit BMP file, 3 pixels per module, without a quiet zone: the
// picture box that shows it sits on a white panel, which gives the margin phones need to read it.
class QrCode
{
public:
    static constexpr int32_t kMinimumVersion = 10;
    static constexpr int32_t kPixelsPerModule = 3;

    // The BMP file bytes of the code of `link` (converted to UTF-8); empty when the encoder gives no code
    // (an empty link, or one too long for any version).
    static ByteBuffer ToBitmap(const Text& link);
    // The side in pixels of a picture ToBitmap made (0 for anything else): a box of that size shows every
    // module as an even square of kPixelsPerModule pixels.
    static int32_t BitmapSide(const ByteBuffer& bitmap);
};
