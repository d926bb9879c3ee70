/*
 * Turns BMP bytes into a grey picture and that picture into the text of its QR code. ReadBmp24
 * accepts one exact file layout and only pure black or white pixels, and returns nothing
 * otherwise. DecodeQr copies its result onto a white canvas and hands that to zbar.
 */
#include "support/ui/QrReader.h"

#include <cstdint>
#include <cstring>
#include <zbar.h>

namespace {

uint32_t read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

std::optional<BmpPicture> ReadBmp24(const ByteBuffer& file)
{
    const uint8_t* b = file.Data();
    // The size test comes first, so no header field is read from a file shorter than the 54 header
    // bytes.
    if (file.Size() < 54 || b[0] != 'B' || b[1] != 'M' || read32(b + 2) != file.Size() || read32(b + 10) != 54
        || read32(b + 14) != 40 || read16(b + 26) != 1 || read16(b + 28) != 24 || read32(b + 30) != 0) {
        return std::nullopt;
    }
    const auto width = static_cast<int32_t>(read32(b + 18));
    const auto height = static_cast<int32_t>(read32(b + 22));
    // Rows are padded to a multiple of 4 bytes: 33 pixels take 99 bytes, and (792 + 31) / 32 * 4
    // gives 100.
    const uint32_t stride = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
    // A negative height, which in a BMP means rows stored top first, is refused here, so the copy
    // below can count on bottom-first rows.
    if (width <= 0 || height <= 0 || read32(b + 34) != stride * static_cast<uint32_t>(height)
        || file.Size() != 54 + stride * static_cast<uint32_t>(height)) {
        return std::nullopt;
    }
    BmpPicture out;
    out.width = width;
    out.height = height;
    out.gray.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The file's last row is the top of the picture: with height 3, y = 0 reads stored row 2.
        const uint8_t* line = b + 54 + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = line + static_cast<size_t>(x) * 3;
            if (!((px[0] == 0 && px[1] == 0 && px[2] == 0) || (px[0] == 255 && px[1] == 255 && px[2] == 255))) {
                return std::nullopt;
            }
            // The three channels are equal by now, so the first one stands for the pixel.
            out.gray[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<char>(px[0]);
        }
    }
    return out;
}

std::optional<std::string> DecodeQr(const BmpPicture& picture, int margin)
{
    const int width = picture.width + 2 * margin;
    const int height = picture.height + 2 * margin;
    std::string canvas(static_cast<size_t>(width) * static_cast<size_t>(height), static_cast<char>(255));
    for (int y = 0; y < picture.height; ++y) {
        // With a picture 100 wide and a margin of 24 the canvas is 148 wide, and the first pixel
        // lands at 24 * 148 + 24 = 3576.
        std::memcpy(canvas.data() + static_cast<size_t>(y + margin) * static_cast<size_t>(width) + margin,
                    picture.gray.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width),
                    static_cast<size_t>(picture.width));
    }
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    // Turns every symbology off before QR alone is turned on; the other order would switch QR off
    // too.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // No cleanup handler is given, so zbar does not free the pixels; canvas keeps them and must
    // outlive the image.
    zbar::zbar_image_set_data(image, canvas.data(), canvas.size(), nullptr);
    std::optional<std::string> text;
    // The result is the number of symbols found, so none, several or an error (-1) all leave text
    // empty.
    if (zbar::zbar_scan_image(scanner, image) == 1) {
        const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image);
        // Copied by length before the image and scanner that hold the symbol are destroyed.
        text = std::string(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
    }
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return text;
}
