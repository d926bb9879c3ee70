#pragma once

#include "common/Text.h"

// Number reading and writing of the whole system, always in the C locale whatever the process locale.
namespace Number {

// Reads the longest numeric prefix of the text as the C library's wide-text-to-double conversion does:
// leading white space skipped, optional sign, decimal or hexadecimal digits with point and exponent,
// infinity and not-a-number; whatever follows is ignored, and no numeric prefix gives 0.
double ParseLeading(const Text& text);

// Rounds to `places` decimals half away from zero; 0.000001 is added to the scaled magnitude so that
// decimal halves held a hair below the half (1.005, 2.675) go up as well. A value within 0.000001 of zero
// is returned unchanged.
double Round(double value, int places);

// `Round(value, places)` in plain decimal notation with at most 15 significant digits, completed with
// zeros to exactly `places` decimals (12.5 gives "12.50" for two places); never with an exponent.
Text Format(double value, int places);

} // namespace Number
