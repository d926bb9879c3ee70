#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ByteBuffer;
class TextArray;

// The string of the whole system: UTF-16 code units. Converted to UTF-8 at every JSON and kit boundary
// and to the ANSI code page (CP936) for INI files, RSA input and the like.
class Text
{
public:
    Text() = default;
    // From a UTF-8 literal or string; invalid sequences become U+FFFD.
    Text(const char* utf8); // NOLINT(google-explicit-constructor): literals are texts
    explicit Text(std::u16string units);

    static Text FromUtf8(std::string_view utf8);
    // A copy of the bytes read as UTF-16LE up to the first zero code unit; an odd last byte is the low byte
    // of a final code unit.
    static Text FromUtf16Bytes(const ByteBuffer& bytes);
    static Text FromUtf16Bytes(const uint8_t* bytes, size_t length);
    static Text FromInt(int32_t value);
    // The number rounded half away from zero to `decimals` places and written with exactly that many
    // decimals in plain notation (Number::Format).
    static Text FromNumberFixed(double value, int decimals);
    // The number as "%.15G" in the C locale; "0" when its magnitude is at most 0.000001.
    static Text FromDouble(double value);
    // From bytes in the ANSI code page (CP936/GBK); undecodable bytes become "?".
    static Text FromAnsi(std::string_view bytes);

    std::string ToUtf8() const;
    // To the ANSI code page (CP936/GBK); characters it cannot hold become "?".
    std::string ToAnsi() const;

    // The leading integer: leading white space skipped, an optional sign, decimal digits; 0 when there are
    // none, the nearest limit when the digits overflow.
    int64_t ToInt64() const;

    // Cuts the text at every character of `delimiters`, trims code units up to U+0020 and U+3000 from both
    // ends of each piece and drops empty pieces.
    TextArray Split(const Text& delimiters) const;
    // Without the code units up to U+0020 and U+3000 at both ends.
    Text Trimmed() const;

    const std::u16string& Units() const { return m_units; }
    std::u16string& Units() { return m_units; }
    size_t Length() const { return m_units.size(); }
    bool IsEmpty() const { return m_units.empty(); }
    char16_t At(size_t index) const { return m_units[index]; }

    // Position of the first occurrence at or after `from`, or npos.
    size_t Find(const Text& needle, size_t from = 0) const;
    bool Contains(const Text& needle) const { return Find(needle) != npos; }
    bool StartsWith(const Text& prefix) const;
    bool EndsWith(const Text& suffix) const;
    Text Mid(size_t start, size_t count = npos) const;
    Text Left(size_t count) const { return Mid(0, count); }
    Text Right(size_t count) const;
    Text Replaced(const Text& from, const Text& to) const;

    Text& operator+=(const Text& other);
    friend Text operator+(Text left, const Text& right) { return left += right; }
    friend bool operator==(const Text& a, const Text& b) = default;
    friend auto operator<=>(const Text& a, const Text& b) = default;

    static constexpr size_t npos = std::u16string::npos;

private:
    std::u16string m_units;
};
