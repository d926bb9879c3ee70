#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Frame and text helpers of the test side. They are written apart from the client's own framing and text code,
// so that a fault there cannot hide in a test that uses them.

// UTF-8 to UTF-16LE bytes, without byte-order mark or terminator.
std::vector<uint8_t> Utf8ToUtf16Le(std::string_view utf8);
// UTF-16LE bytes to UTF-8; an odd last byte is ignored, unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(const uint8_t* bytes, size_t length);

// A whole frame: 4-byte little-endian header (length in bits 0-21, `flag` in bits 22-31), then the body.
std::vector<uint8_t> FrameFromBody(const std::vector<uint8_t>& body, uint32_t flag = 0);
// The frame a server sends for a JSON text given in UTF-8: the body is the text in UTF-16LE.
std::vector<uint8_t> FrameFromJson(std::string_view utf8Json);
// A header alone, with any length and flag (for malformed frames).
std::vector<uint8_t> FrameHeader(uint32_t length, uint32_t flag = 0);
