#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>

class ExuiValue;

// Kit bins: texts as their UTF-16 code units, fonts as font descriptors, images as file bytes.
class ExuiBin
{
public:
    static ByteBuffer FromText(const Text& text);
    // Code units up to the first zero unit.
    static Text ToText(const ByteBuffer& bin);
    static Text ToText(const ExuiValue& value);
};

// A bin of the given type from its bytes; the kit's bins carry no header, so this is a copy. Type -6 is a
// text bin, whose bytes are UTF-16 code units.
ByteBuffer CreateBinEx(int32_t type, const ByteBuffer& bytes);
ByteBuffer CreateBinEx(int32_t type, const Text& text);
