#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>

// A font descriptor bin as the working files build it: the face in UTF-16 in 64 bytes, then size, 0, 5, 0, 0.
inline ByteBuffer TestFontDescriptor(const Text& face, int32_t size)
{
    ByteBuffer bin;
    bin.AppendUtf16(face);
    bin.Bytes().resize(64, 0);
    for (const int32_t value : {size, 0, 5, 0, 0}) {
        const auto raw = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bin.Bytes().push_back(static_cast<uint8_t>(raw >> shift));
        }
    }
    return bin;
}
