/*
 * Encodes a link with libqrencode and writes the result by hand as an uncompressed BMP in memory:
 * the two headers first, then a white pixel block on which the dark modules are painted. The put
 * helpers append numbers low byte first, as the format wants. BitmapSide reads the width back from
 * the header ToBitmap wrote, so both must agree on its layout.
 */
#include "common/exui/QrCode.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2834;

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFFu));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFFu));
    }
}

// Lets the unique_ptr give the code back to the library on every return path.
struct QrFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

ByteBuffer QrCode::ToBitmap(const Text& link)
{
    const std::string utf8 = link.ToUtf8();
    if (utf8.empty()) {
        return {};
    }
    const std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeString(utf8.c_str(), kMinimumVersion, QR_ECLEVEL_H, QR_MODE_8, 1));
    if (!code || code->width <= 0) {
        return {};
    }

    const auto modules = static_cast<uint32_t>(code->width);
    const uint32_t side = modules * kPixelsPerModule;
    // BMP rows are padded to a multiple of 4 bytes. Version 10 has 57 modules, so the side is 171
    // pixels, a row needs 513 bytes and the stride is 516.
    const uint32_t stride = ((side * 24 + 31) / 32) * 4;
    const uint32_t imageSize = stride * side;

    std::vector<uint8_t> bytes;
    bytes.reserve(kFileHeaderSize + kInfoHeaderSize + imageSize);
    bytes.push_back('B');
    bytes.push_back('M');
    put32(bytes, kFileHeaderSize + kInfoHeaderSize + imageSize);
    put16(bytes, 0);
    put16(bytes, 0);
    // Offset of the first pixel byte: 14 + 40 = 54, as a 24-bit picture has no palette in between.
    put32(bytes, kFileHeaderSize + kInfoHeaderSize);
    put32(bytes, kInfoHeaderSize);
    put32(bytes, side);
    put32(bytes, side); // positive: rows run from the bottom up
    put16(bytes, 1);
    put16(bytes, 24);
    put32(bytes, 0);
    put32(bytes, imageSize);
    put32(bytes, static_cast<uint32_t>(kPixelsPerMetre));
    put32(bytes, static_cast<uint32_t>(kPixelsPerMetre));
    put32(bytes, 0);
    put32(bytes, 0);

    const size_t pixelStart = bytes.size();
    // Everything starts white, padding included, so the loops below only paint dark modules.
    bytes.resize(pixelStart + imageSize, 0xFF);
    for (uint32_t y = 0; y < modules; ++y) {
        for (uint32_t x = 0; x < modules; ++x) {
            // Only the lowest bit of a module's byte tells dark from light; the others describe
            // its role in the symbol.
            if ((code->data[y * modules + x] & 1u) == 0) {
                continue;
            }
            for (uint32_t dy = 0; dy < kPixelsPerModule; ++dy) {
                // The top row of modules at the top of the picture, which is the last row in the file.
                const uint32_t row = side - 1 - (y * kPixelsPerModule + dy);
                uint8_t* line = bytes.data() + pixelStart + static_cast<size_t>(row) * stride;
                for (uint32_t dx = 0; dx < kPixelsPerModule; ++dx) {
                    uint8_t* pixel = line + static_cast<size_t>(x * kPixelsPerModule + dx) * 3;
                    pixel[0] = 0;
                    pixel[1] = 0;
                    pixel[2] = 0;
                }
            }
        }
    }
    return ByteBuffer(std::move(bytes));
}

int32_t QrCode::BitmapSide(const ByteBuffer& bitmap)
{
    // The width sits at byte 18 of the file (little-endian), after the 14-byte file header and the info
    // header's own size.
    if (bitmap.Size() < 26 || bitmap.Data()[0] != 'B' || bitmap.Data()[1] != 'M') {
        return 0;
    }
    const uint8_t* width = bitmap.Data() + 18;
    // The top byte is widened to unsigned before the shift, so it cannot be shifted into the sign
    // bit of an int.
    return static_cast<int32_t>(width[0] | (width[1] << 8) | (width[2] << 16) | (uint32_t(width[3]) << 24));
}
