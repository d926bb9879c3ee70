#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>

// Whether the pattern matches anywhere in the text (a pattern that must cover the whole text anchors itself
// with ^ and $). "\d" and the other class escapes match ASCII characters only, so a full-width digit is not
// a digit here. A pattern that does not compile matches nothing.
bool TextMatchesPattern(const Text& text, const Text& pattern);

// The height in pixels of the text laid out at the given width in fontYaHei16, wrapped at words; line breaks
// (CR LF) start new lines. A measured height within 0.000001 of a whole number counts as that number, any
// other is rounded down.
int64_t MeasureTextHeight(const Text& text, int32_t width);

// The width in pixels of the text on one line in the font of a descriptor bin, rounded up.
int32_t MeasureTextWidth(const Text& text, const ByteBuffer& font);

// The width a grid column of money keeps in the font of a descriptor bin: an amount as wide as 12345.67 past the
// text's inset in its cell, and a few pixels more, so that no price or total of a clinic is drawn cut ("000.00" of
// 1000.00). A column already that wide keeps the width its layout gives it.
int32_t MoneyColumnWidth(const ByteBuffer& font, int32_t inset);

// The rounding of a measured height: snapped to a whole number within 0.000001, then rounded down.
int64_t MeasuredHeightToPixels(double height);
