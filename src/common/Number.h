#pragma once

#include <cstdint>

class Text;

// Numbers as the desk reads and writes them: the C library's leading-number reading, amounts rounded half
// away from zero and written in plain decimal notation, all independent of the process locale.
class Number
{
public:
    // The leading number of the text, read the way wcstod reads it in the C locale: leading white space
    // skipped, an optional sign and the longest numeric prefix (decimal with optional exponent, infinity,
    // not-a-number, hexadecimal); the rest is ignored. No numeric prefix gives 0.
    static double ParseLeading(const Text& text);

    // Rounds to `decimals` places half away from zero; 0.000001 is added to the scaled magnitude first, so
    // that decimal halves held a hair below the half (1.005, 2.675) go up as well. A value within 0.000001
    // of zero is returned unchanged.
    static double Round(double value, int decimals);

    // Round(value, decimals) written in plain decimal notation (never an exponent) with at most 15
    // significant digits and exactly `decimals` digits after the point (none and no point for 0). A value
    // that rounds to zero keeps its sign ("-0.00"). Infinity and not-a-number are written as zero.
    static Text Format(double value, int decimals);

    // The nearest whole number when the value lies within 0.000001 of it, else the value.
    static double SnapToInteger(double value);
    // The floor of SnapToInteger(value), clamped to the 32-bit range; not-a-number gives 0.
    static int32_t ToInteger(double value);
};
