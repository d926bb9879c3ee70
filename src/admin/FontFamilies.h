#pragma once

#include "common/TextArray.h"

// The font picker's list: the installed families that can write Simplified Chinese, in the order the system
// gives them, without the vertical-writing variants (whose names carry "@").
namespace FontFamilies {

TextArray SimplifiedChinese();
TextArray WithoutVerticalFaces(const TextArray& families);

} // namespace FontFamilies
