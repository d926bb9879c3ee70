#pragma once

#include "common/exui/GridElement.h"

#include <vector>

class QPainter;
class QPoint;

// Draws the elements of one grid cell or tree item and finds the element under a point. Texts are always
// drawn as plain text.
class ElementPainter
{
public:
    // Paints every written element of `data` inside `cell`, in index order (later elements on top).
    static void Paint(QPainter& painter,
                      const QRect& cell,
                      const std::vector<ElementStyle>& styles,
                      ElementSpan data,
                      const QFont& defaultFont);

    // The topmost element whose rectangle holds `point` (relative to the cell), or -1. With `writtenOnly`
    // only elements written in this cell count.
    static int
    HitTest(const QPoint& point, const std::vector<ElementStyle>& styles, ElementSpan data, bool writtenOnly);

    // Qt alignment flags for a kit alignment code (3 x horizontal + vertical).
    static int AlignmentFlags(int code);
};
