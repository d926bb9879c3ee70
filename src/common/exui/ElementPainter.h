#pragma once

#include "common/exui/GridElement.h"

#include <QRgb>

#include <optional>
#include <vector>

class QFont;
class QPainter;
class QPoint;
class QRect;
class QString;
class QWidget;

// Draws the elements of one grid cell or tree item and finds the element under a point. Texts are always
// drawn as plain text.
class ElementPainter
{
public:
    // Paints every written element of `data` inside `cell`, in index order (later elements on top). On a
    // picked row `ground` is its shading: a text too faint on it (below 4.5:1) is drawn white instead.
    static void Paint(QPainter& painter,
                      const QRect& cell,
                      const std::vector<ElementStyle>& styles,
                      ElementSpan data,
                      const QFont& defaultFont,
                      std::optional<QRgb> ground = std::nullopt);

    // Whether the text of a text element is drawn whole in `box`: on one line, or wrapped within the box's
    // height. A text that is not is drawn on one line, its start shown and its end cut with "…".
    static bool DrawnWhole(const ElementStyle& style, const QString& text, const QRect& box, const QFont& font);

    // For a tooltip request at `point` of `view` over the elements of `data` drawn in `cell`: shows the whole text of
    // the element there in a tip when it is drawn cut, and answers whether it did (otherwise any tip goes).
    static bool ShowCutText(QWidget* view,
                            const QPoint& point,
                            const QPoint& globalPoint,
                            const QRect& cell,
                            const std::vector<ElementStyle>& styles,
                            ElementSpan data,
                            const QFont& defaultFont);

    // The contrast of two colours as WCAG measures it (1 to 21), from their relative luminance.
    static double Contrast(QRgb a, QRgb b);
    // The colour a text is drawn in on `ground`: its own when it reads at 4.5:1 or more, white otherwise.
    static uint32_t ReadableOn(uint32_t colour, QRgb ground);
    // The shading of the picked row of grids and trees: white text reads on it.
    static QRgb PickedRowShading();

    // The topmost element whose rectangle holds `point` (relative to the cell), or -1. With `writtenOnly`
    // only elements written in this cell count.
    static int
    HitTest(const QPoint& point, const std::vector<ElementStyle>& styles, ElementSpan data, bool writtenOnly);

    // Qt alignment flags for a kit alignment code (3 x horizontal + vertical).
    static int AlignmentFlags(int code);
};
