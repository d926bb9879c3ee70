/*
 * Builds, converts, searches and cuts strings held as UTF-16 code units. Input that cannot be
 * decoded is replaced by a substitute character rather than reported. CP936 goes through one iconv
 * loop in both directions, while UTF-8 is decoded and encoded by hand. Positions and lengths count
 * code units, so a cut may fall inside a surrogate pair; ToUtf8 then writes U+FFFD for the lone
 * half. The cutting methods return new texts and leave their own unchanged.
 */
#include "common/Text.h"

#include "common/ByteBuffer.h"
#include "common/Number.h"
#include "common/TextArray.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <iconv.h>
#include <limits>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isTrimmed(char16_t unit)
{
    return unit <= 0x20 || unit == 0x3000;
}

// Expects a code point up to 0x10FFFF that is no surrogate; FromUtf8 checks this first. U+1F600
// becomes 0xF600 after the subtraction, then the pair D83D DE00.
void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// One iconv conversion with a replacement for what cannot be converted: the bytes in `in` of `inUnit`
// bytes per step are converted; an unconvertible unit becomes `replacement` in the output.
std::string convert(const char* to, const char* from, std::string_view in, size_t inUnit, std::string_view replacement)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // An unknown code page gives an empty string, the same result as empty input.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return out;
    }
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    std::string chunk(4096, '\0');
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        // iconv moves inPtr and inLeft past what it converted, even when it fails, so the output
        // so far is kept and the loop resumes at the offending unit. E2BIG only means that the
        // chunk is full.
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(chunk.data(), chunk.size() - outLeft);
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL: skip one unit (a surrogate pair as a whole when converting from UTF-16).
        size_t skip = inUnit;
        // Both halves of a pair are skipped together, so one character gives one replacement and
        // not two.
        if (inUnit == 2 && inLeft >= 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(inPtr);
            char16_t unit = static_cast<char16_t>(u[0] | (u[1] << 8));
            char16_t next = static_cast<char16_t>(u[2] | (u[3] << 8));
            if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
                skip = 4;
            }
        }
        // A last unit cut short leaves fewer bytes than a step; without the limit inLeft would
        // wrap around.
        skip = std::min(skip, inLeft);
        inPtr += skip;
        inLeft -= skip;
        out.append(replacement);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

} // namespace

Text::Text(const char* utf8)
    : m_units(FromUtf8(utf8 ? std::string_view(utf8) : std::string_view()).m_units)
{}

Text::Text(std::u16string units)
    : m_units(std::move(units))
{}

Text Text::FromUtf8(std::string_view utf8)
{
    std::u16string out;
    // No sequence yields more units than it has bytes (four bytes give two units), so the byte
    // count is enough room.
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        size_t extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this sequence length. It rejects overlong forms: C0
        // 80 decodes to 0, below 0x80, and becomes one U+FFFD.
        char32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1Fu;
            min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0Fu;
            min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07u;
            min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        // Stops at the first byte that is no continuation, which is then read again as a lead
        // byte: E4 41 gives U+FFFD and "A".
        for (; j <= extra && i + j < n; ++j) {
            const auto b = static_cast<unsigned char>(utf8[i + j]);
            if ((b & 0xC0) != 0x80) {
                break;
            }
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // After a full sequence j is extra + 1, its length in bytes; j <= extra means it was cut
        // short.
        if (j <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(kReplacement);
            i += j;
            continue;
        }
        appendUtf16(out, cp);
        i += j;
    }
    return Text(std::move(out));
}

Text Text::FromUtf16Bytes(const ByteBuffer& bytes)
{
    return FromUtf16Bytes(bytes.Data(), bytes.Size());
}

Text Text::FromUtf16Bytes(const uint8_t* bytes, size_t length)
{
    // The units up to the first zero one, in one pass; an odd last byte is the low byte of a final unit.
    const size_t whole = length / 2;
    std::u16string out(whole + length % 2, u'\0');
    size_t count = 0;
    for (; count < whole; ++count) {
        const auto unit = static_cast<char16_t>(bytes[2 * count] | (bytes[2 * count + 1] << 8));
        if (unit == 0) {
            break;
        }
        out[count] = unit;
    }
    // Reached with count == whole only if no zero unit ended the loop. The bytes 41 00 42 give
    // "AB"; a zero last byte adds nothing.
    if (count == whole && length % 2 == 1 && bytes[length - 1] != 0) {
        out[count++] = bytes[length - 1];
    }
    out.resize(count);
    return Text(std::move(out));
}

Text Text::FromInt(int32_t value)
{
    return FromUtf8(std::to_string(value));
}

Text Text::FromNumberFixed(double value, int decimals)
{
    return Number::Format(value, decimals);
}

Text Text::FromDouble(double value)
{
    if (std::isnan(value) || std::fabs(value) <= 0.000001) {
        return Text("0");
    }
    // Handled before the formatting, which would write "inf" in lower case.
    if (std::isinf(value)) {
        return Text(value < 0 ? "-INF" : "INF");
    }
    char buffer[64];
    // At most 15 significant digits hide binary rounding, so 0.1 + 0.2 gives "0.3"; 1e20 gives
    // "1E+20" once the exponent letter is replaced.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string out(buffer, result.ptr);
    std::replace(out.begin(), out.end(), 'e', 'E');
    return FromUtf8(out);
}

Text Text::FromAnsi(std::string_view bytes)
{
    // The replacement is "?" in UTF-16LE, two bytes, so its length is given explicitly. A zero
    // byte in the input ends the text, because FromUtf16Bytes stops at a zero unit.
    const std::string utf16 = convert("UTF-16LE", "CP936", bytes, 1, std::string_view("?\0", 2));
    return FromUtf16Bytes(reinterpret_cast<const uint8_t*>(utf16.data()), utf16.size());
}

std::string Text::ToUtf8() const
{
    // At most three bytes a unit (a surrogate pair's four bytes stand for two units), written in place: this runs
    // over every reply the desk receives.
    const size_t n = m_units.size();
    std::string out(n * 3, '\0');
    char* const begin = out.data();
    char* p = begin;
    auto put = [&p](char32_t cp) {
        if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (size_t i = 0; i < n; ++i) {
        const char16_t unit = m_units[i];
        if (unit < 0x80) {
            *p++ = static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < n && m_units[i + 1] >= 0xDC00
                   && m_units[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The low half is then skipped, as
            // it is already written.
            put(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10)
                + (static_cast<char32_t>(m_units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            put(kReplacement);
        } else {
            put(unit);
        }
    }
    out.resize(static_cast<size_t>(p - begin));
    return out;
}

std::string Text::ToAnsi() const
{
    std::string bytes;
    bytes.reserve(m_units.size() * 2);
    // Written low byte first by hand, so the bytes match "UTF-16LE" whatever the byte order of the
    // machine.
    for (char16_t unit : m_units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return convert("CP936", "UTF-16LE", bytes, 2, "?");
}

int64_t Text::ToInt64() const
{
    size_t i = 0;
    const size_t n = m_units.size();
    // A narrower set than Trimmed removes: any other control character ends the parse with 0.
    while (i < n && ((m_units[i] >= 0x09 && m_units[i] <= 0x0D) || m_units[i] == 0x20 || m_units[i] == 0x3000)) {
        ++i;
    }
    bool negative = false;
    if (i < n && (m_units[i] == u'+' || m_units[i] == u'-')) {
        negative = m_units[i] == u'-';
        ++i;
    }
    // Accumulated as a negative number, whose range holds the minimum.
    int64_t value = 0;
    bool overflow = false;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < n && m_units[i] >= u'0' && m_units[i] <= u'9'; ++i) {
        const int64_t digit = m_units[i] - u'0';
        // Tests the next step without overflowing. At -922337203685477580 a digit 8 still fits and
        // gives the minimum, while a 9 sets the flag, which then decides the result whatever
        // digits follow.
        if (value < (kMin + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) {
        return negative ? kMin : std::numeric_limits<int64_t>::max();
    }
    if (negative) {
        return value;
    }
    // The minimum has no positive counterpart, so negating it would overflow.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

TextArray Text::Split(const Text& delimiters) const
{
    TextArray pieces;
    size_t start = 0;
    const size_t n = m_units.size();
    // Runs one step past the last unit, so that the end of the text closes the final piece. With
    // "," as delimiter, "a, ,b" gives "a" and "b"; with no delimiters the whole text is one piece.
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && delimiters.m_units.find(m_units[i]) == std::u16string::npos) {
            continue;
        }
        Text piece = Mid(start, i - start).Trimmed();
        if (!piece.IsEmpty()) {
            pieces.push_back(std::move(piece));
        }
        start = i + 1;
    }
    return pieces;
}

Text Text::Trimmed() const
{
    size_t begin = 0;
    size_t end = m_units.size();
    while (begin < end && isTrimmed(m_units[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmed(m_units[end - 1])) {
        --end;
    }
    return Text(m_units.substr(begin, end - begin));
}

size_t Text::Find(const Text& needle, size_t from) const
{
    return m_units.find(needle.m_units, from);
}

bool Text::StartsWith(const Text& prefix) const
{
    return m_units.starts_with(prefix.m_units);
}

bool Text::EndsWith(const Text& suffix) const
{
    return m_units.ends_with(suffix.m_units);
}

Text Text::Mid(size_t start, size_t count) const
{
    // substr throws for a start beyond the end; here that gives an empty text. A count that is too
    // large is cut to what remains.
    if (start >= m_units.size()) {
        return {};
    }
    return Text(m_units.substr(start, count));
}

Text Text::Right(size_t count) const
{
    // Also keeps the subtraction below from wrapping around.
    if (count >= m_units.size()) {
        return *this;
    }
    return Text(m_units.substr(m_units.size() - count));
}

Text Text::Replaced(const Text& from, const Text& to) const
{
    // An empty needle is found at every position and would never move pos on, so the loop would
    // not end.
    if (from.IsEmpty()) {
        return *this;
    }
    std::u16string out;
    size_t pos = 0;
    while (true) {
        const size_t hit = m_units.find(from.m_units, pos);
        if (hit == std::u16string::npos) {
            out.append(m_units, pos);
            break;
        }
        out.append(m_units, pos, hit - pos);
        out.append(to.m_units);
        // The search goes on behind the match and never looks into inserted text: replacing "aa"
        // by "b" in "aaa" gives "ba".
        pos = hit + from.m_units.size();
    }
    return Text(std::move(out));
}

Text& Text::operator+=(const Text& other)
{
    m_units += other.m_units;
    return *this;
}
