#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>

struct ExuiRectF
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The rectangle a text takes when laid out in the font of a descriptor bin inside a box at (left, top) of
// the given width, wrapping at words; height 0 sets no height limit. The option is the kit's and is kept
// for the callers; the layout always wraps.
ExuiRectF RexMeasureStringEx(const Text& text,
                             const ByteBuffer& fontDescriptor,
                             double left,
                             double top,
                             double width,
                             double height,
                             int32_t option);

// A kit image from the bytes of an image file; the kit keeps images as their file bytes.
ByteBuffer LoadImageEx(const ByteBuffer& fileBytes);
