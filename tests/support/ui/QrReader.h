#pragma once

#include "common/ByteBuffer.h"

#include <optional>
#include <string>

// Reads a QR picture back the way a phone would: the 24-bit BMP the client draws, put on a white margin,
// decoded with zbar. Also checks the picture's file structure on the way.
struct BmpPicture
{
    int width = 0;
    int height = 0;
    // One byte per pixel, top row first: 0 black, 255 white.
    std::string gray;
};

std::optional<BmpPicture> ReadBmp24(const ByteBuffer& file);
// The text of the one QR code in the picture, or nothing.
std::optional<std::string> DecodeQr(const BmpPicture& picture, int margin = 24);
