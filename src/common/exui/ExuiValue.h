#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>

// What one numbered attribute takes or gives: a number (also colours as ARGB), a text, or a bin (bytes: a text
// bin's UTF-16 code units, a font descriptor, an image file). Each side converts to what it needs, so a text
// attribute accepts a text bin as well as a text.
class ExuiValue
{
public:
    enum class Kind
    {
        None,
        Number,
        String,
        Bin,
    };

    ExuiValue() = default;
    ExuiValue(int32_t number);   // NOLINT(google-explicit-constructor): attribute values read like literals
    ExuiValue(int64_t number);   // NOLINT(google-explicit-constructor)
    ExuiValue(uint32_t number);  // NOLINT(google-explicit-constructor): ARGB colours
    ExuiValue(const char* utf8); // NOLINT(google-explicit-constructor)
    ExuiValue(Text text);        // NOLINT(google-explicit-constructor)
    ExuiValue(ByteBuffer bin);   // NOLINT(google-explicit-constructor)

    Kind GetKind() const { return m_kind; }
    bool IsNone() const { return m_kind == Kind::None; }

    // A number as is, a text by its leading decimal number (0 when none), a bin of four or more bytes as
    // its first 32-bit little-endian integer.
    int64_t ToInt() const;
    // A text as is, a number in decimal, a bin as UTF-16LE code units up to the first zero unit.
    Text ToText() const;
    // A bin as is, a text as its UTF-16LE code units, a number as four little-endian bytes.
    ByteBuffer ToBin() const;

    friend bool operator==(const ExuiValue&, const ExuiValue&) = default;

private:
    Kind m_kind = Kind::None;
    int64_t m_number = 0;
    Text m_text;
    ByteBuffer m_bin;
};
