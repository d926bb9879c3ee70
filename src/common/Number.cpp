#include "common/Number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

constexpr double kNudge = 0.000001;

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// Digits of a finite, non-negative value with at most 15 significant digits, in plain notation and
// without trailing zeros after the point.
std::string plainDigits(double magnitude)
{
    if (magnitude == 0.0) {
        return "0";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    const std::string scientific(buffer);
    const size_t exponentAt = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + exponentAt + 1);
    std::string digits;
    for (size_t i = 0; i < exponentAt; ++i) {
        if (scientific[i] != '.') {
            digits.push_back(scientific[i]);
        }
    }
    std::string out;
    if (exponent < 0) {
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
        out = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "."
              + digits.substr(static_cast<size_t>(exponent) + 1);
    }
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return out;
}

} // namespace

double Number::ParseLeading(const Text& text)
{
    // Only ASCII can belong to a number; the prefix ends at the first other code unit.
    std::string ascii;
    for (char16_t unit : text.Units()) {
        if (unit == 0 || unit >= 0x80) {
            break;
        }
        ascii.push_back(static_cast<char>(unit));
    }
    const locale_t locale = cLocale();
    if (locale == locale_t{}) {
        return std::strtod(ascii.c_str(), nullptr);
    }
    return strtod_l(ascii.c_str(), nullptr, locale);
}

double Number::Round(double value, int places)
{
    if (std::fabs(value) <= kNudge || !std::isfinite(value)) {
        return value;
    }
    const double scale = std::pow(10.0, places);
    const double scaled = std::fabs(value) * scale + kNudge;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5) {
        whole += 1.0;
    }
    const double rounded = whole / scale;
    return std::signbit(value) ? -rounded : rounded;
}

Text Number::Format(double value, int places)
{
    const double rounded = Round(value, places);
    std::string out;
    if (!std::isfinite(rounded)) {
        // What the C library's "%G" writes for them.
        out = std::isnan(rounded) ? "NAN" : "INF";
    } else if (std::fabs(rounded) > kNudge) {
        out = plainDigits(std::fabs(rounded));
    } else {
        out = "0";
    }
    if (std::signbit(rounded)) {
        out.insert(out.begin(), '-');
    }
    if (places > 0) {
        size_t point = out.find('.');
        if (point == std::string::npos) {
            point = out.size();
            out.push_back('.');
        }
        const size_t decimals = out.size() - point - 1;
        if (decimals < static_cast<size_t>(places)) {
            out.append(static_cast<size_t>(places) - decimals, '0');
        }
    }
    return Text::FromUtf8(out);
}
