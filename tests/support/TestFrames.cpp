/*
 * Converts between UTF-8 and UTF-16LE by hand and wraps bodies into frames. For sending,
 * FrameFromJson runs the text through Utf8ToUtf16Le, and FrameFromBody puts the header in front;
 * Utf16LeToUtf8 is the way back for received bodies. The header's length counts body bytes, not
 * UTF-16 units.
 */
#include "support/TestFrames.h"

namespace {

void putUnit(std::vector<uint8_t>& out, uint32_t unit)
{
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
}

// Picks the shortest form for the code point. U+5F53 takes the three-byte branch and gives E5 BD
// 93.
void putUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::vector<uint8_t> Utf8ToUtf16Le(std::string_view utf8)
{
    std::vector<uint8_t> out;
    // An upper bound: an ASCII byte doubles, and longer sequences grow by less or not at all.
    out.reserve(utf8.size() * 2);
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        // Kept when the byte cannot start a sequence, so a stray continuation byte gives one
        // U+FFFD and the loop moves on by one.
        uint32_t cp = 0xFFFD;
        size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1Fu;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0Fu;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07u;
            extra = 3;
        }
        ++i;
        for (size_t k = 0; k < extra && i < utf8.size(); ++k, ++i) {
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3Fu);
        }
        if (cp >= 0x10000) {
            // Code points past 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, whose upper
            // bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            putUnit(out, 0xD800 + (cp >> 10));
            putUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            putUnit(out, cp);
        }
    }
    return out;
}

std::string Utf16LeToUtf8(const uint8_t* bytes, size_t length)
{
    std::string out;
    out.reserve(length);
    const size_t units = length / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = bytes[2 * i] | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8);
        // The check on i + 1 keeps the read of the second unit inside the buffer. If that unit is
        // no low surrogate it is not consumed, and the next turn converts it by itself.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const uint32_t low = bytes[2 * i + 2] | (static_cast<uint32_t>(bytes[2 * i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                putUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Reached by a high surrogate without its partner and by a low one that no high one
        // preceded.
        if (unit >= 0xD800 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        putUtf8(out, unit);
    }
    return out;
}

std::vector<uint8_t> FrameHeader(uint32_t length, uint32_t flag)
{
    // The mask keeps an oversized length out of the flag bits, so 0x3FFFFF is the largest length a
    // header can express. Length 6 with flag 1 gives 0x00400006, sent as 06 00 40 00.
    const uint32_t value = (length & 0x3FFFFF) | (flag << 22);
    return {static_cast<uint8_t>(value),
            static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

std::vector<uint8_t> FrameFromBody(const std::vector<uint8_t>& body, uint32_t flag)
{
    std::vector<uint8_t> frame = FrameHeader(static_cast<uint32_t>(body.size()), flag);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

std::vector<uint8_t> FrameFromJson(std::string_view utf8Json)
{
    return FrameFromBody(Utf8ToUtf16Le(utf8Json));
}
