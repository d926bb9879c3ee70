/*
 * Holds one value as a number, a text or a bin and converts it on demand. A constructor sets the
 * kind and its one matching field; the others stay at their defaults, so the defaulted equality
 * compares kind and content together. ToInt, ToText and ToBin each switch on the kind and return a
 * fresh result without changing the value. A value of no kind converts to 0, an empty text or an
 * empty bin.
 */
#include "common/exui/ExuiValue.h"

#include <utility>

ExuiValue::ExuiValue(int32_t number)
    : m_kind(Kind::Number)
    , m_number(number)
{}

ExuiValue::ExuiValue(int64_t number)
    : m_kind(Kind::Number)
    , m_number(number)
{}

ExuiValue::ExuiValue(uint32_t number)
    : m_kind(Kind::Number)
    , m_number(number)
{}

ExuiValue::ExuiValue(const char* utf8)
    : m_kind(Kind::String)
    , m_text(utf8)
{}

ExuiValue::ExuiValue(Text text)
    : m_kind(Kind::String)
    , m_text(std::move(text))
{}

ExuiValue::ExuiValue(ByteBuffer bin)
    : m_kind(Kind::Bin)
    , m_bin(std::move(bin))
{}

int64_t ExuiValue::ToInt() const
{
    switch (m_kind) {
    case Kind::Number:
        return m_number;
    case Kind::String: {
        const std::u16string& units = m_text.Units();
        size_t i = 0;
        while (i < units.size() && (units[i] == u' ' || units[i] == u'\t')) {
            ++i;
        }
        bool negative = false;
        if (i < units.size() && (units[i] == u'-' || units[i] == u'+')) {
            negative = units[i] == u'-';
            ++i;
        }
        int64_t value = 0;
        // The bound stops before overflow: a value below 2^58 times ten plus nine still fits in 64
        // bits. Digits after that point are ignored.
        while (i < units.size() && units[i] >= u'0' && units[i] <= u'9' && value < (int64_t{1} << 58)) {
            value = value * 10 + (units[i] - u'0');
            ++i;
        }
        return negative ? -value : value;
    }
    case Kind::Bin: {
        if (m_bin.Size() < 4) {
            return 0;
        }
        const uint8_t* b = m_bin.Data();
        const uint32_t raw = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
        // The cast to signed makes the bytes FF FF FF FF read as -1, not 4294967295.
        return static_cast<int32_t>(raw);
    }
    case Kind::None:
        break;
    }
    return 0;
}

Text ExuiValue::ToText() const
{
    switch (m_kind) {
    case Kind::String:
        return m_text;
    case Kind::Number:
        return Text::FromUtf8(std::to_string(m_number));
    case Kind::Bin:
        return Text::FromUtf16Bytes(m_bin);
    case Kind::None:
        break;
    }
    return Text();
}

ByteBuffer ExuiValue::ToBin() const
{
    switch (m_kind) {
    case Kind::Bin:
        return m_bin;
    case Kind::String: {
        ByteBuffer bin;
        bin.AppendUtf16(m_text);
        return bin;
    }
    case Kind::Number: {
        // Keeps only the low 32 bits: 258 gives the bytes 02 01 00 00.
        const auto raw = static_cast<uint32_t>(m_number);
        const uint8_t bytes[4] = {static_cast<uint8_t>(raw),
                                  static_cast<uint8_t>(raw >> 8),
                                  static_cast<uint8_t>(raw >> 16),
                                  static_cast<uint8_t>(raw >> 24)};
        return ByteBuffer(bytes, 4);
    }
    case Kind::None:
        break;
    }
    return ByteBuffer();
}
