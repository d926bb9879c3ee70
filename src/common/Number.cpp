#include "common/Number.h"

#include "common/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

constexpr double kNudge = 0.000001;

// The C locale as an object of its own, so that a locale the kit sets for the process never changes how a
// number is read.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

bool isWideSpace(char16_t unit)
{
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x3000;
}

double powerOfTen(int decimals)
{
    return std::pow(10.0, decimals);
}

// Plain decimal digits of a finite, non-negative value with at most 15 significant digits: the integer
// part and the fraction part (without trailing zeros).
void plainDigits(double magnitude, std::string& integerPart, std::string& fractionPart)
{
    integerPart = "0";
    fractionPart.clear();
    if (magnitude == 0.0) {
        return;
    }
    // d.dddddddddddddde±x: 15 significant digits, correctly rounded.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific, 14);
    const std::string text(buffer.data(), result.ptr);
    const size_t ePos = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int digitCount = static_cast<int>(digits.size());
    if (exponent >= 0) {
        if (exponent + 1 >= digitCount) {
            integerPart = digits + std::string(static_cast<size_t>(exponent + 1 - digitCount), '0');
        } else {
            integerPart = digits.substr(0, static_cast<size_t>(exponent + 1));
            fractionPart = digits.substr(static_cast<size_t>(exponent + 1));
        }
    } else {
        fractionPart = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
}

} // namespace

double Number::ParseLeading(const Text& text)
{
    const std::u16string& units = text.Units();
    size_t start = 0;
    while (start < units.size() && isWideSpace(units[start])) {
        ++start;
    }
    // A number is made of ASCII characters only; the first other character ends it.
    std::string ascii;
    for (size_t i = start; i < units.size() && units[i] > 0 && units[i] < 0x80; ++i) {
        ascii.push_back(static_cast<char>(units[i]));
    }
    if (ascii.empty()) {
        return 0.0;
    }
    char* end = nullptr;
    const double value = strtod_l(ascii.c_str(), &end, cLocale());
    return end == ascii.c_str() ? 0.0 : value;
}

double Number::Round(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) <= kNudge) {
        return value;
    }
    const double scale = powerOfTen(decimals);
    // From 2^52 on a double holds no fraction at this scale: there is nothing left to round.
    if (!(std::fabs(value) * scale < 4503599627370496.0)) {
        return value;
    }
    const double scaled = std::fabs(value) * scale + kNudge;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5) {
        whole += 1.0;
    }
    const double rounded = whole / scale;
    return std::signbit(value) ? -rounded : rounded;
}

Text Number::Format(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    const double rounded = Round(value, decimals);
    std::string integerPart;
    std::string fractionPart;
    bool negative = false;
    if (std::isfinite(rounded)) {
        negative = std::signbit(rounded);
        plainDigits(std::fabs(rounded), integerPart, fractionPart);
    } else {
        integerPart = "0";
    }
    // Digits beyond the wanted places only come from values too close to zero to be rounded.
    fractionPart.resize(static_cast<size_t>(decimals), '0');
    std::string out = negative ? "-" : "";
    out += integerPart;
    if (decimals > 0) {
        out += '.';
        out += fractionPart;
    }
    return Text::FromUtf8(out);
}

double Number::SnapToInteger(double value)
{
    const double nearest = std::round(value);
    return std::fabs(value - nearest) <= kNudge ? nearest : value;
}

int32_t Number::ToInteger(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double floored = std::floor(SnapToInteger(value));
    if (floored <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (floored >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(floored);
}
