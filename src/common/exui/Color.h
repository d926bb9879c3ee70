#pragma once

#include <cstdint>

// Colours cross into the kit as ARGB; the system's own colour values are COLORREFs (0x00BBGGRR).
namespace Color {

// The opaque ARGB value of a COLORREF: 0x606060 gives 0xFF606060, 0x0000FF (red) gives 0xFFFF0000. The
// COLORREF's unused high byte is ignored.
constexpr uint32_t ToArgb(uint32_t colorRef)
{
    const uint32_t red = colorRef & 0xFFu;
    const uint32_t green = (colorRef >> 8) & 0xFFu;
    const uint32_t blue = (colorRef >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

} // namespace Color
