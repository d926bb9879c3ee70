#pragma once

#include "common/exui/ElementKind.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The shared look of one element: shared by every row of a column (every item of a tree). Alignment codes are 3 x
// horizontal + vertical, each 0 near, 1 centre, 2 far. Style -1 keeps a text on one line, cut with an ellipsis; other
// styles wrap at word breaks.
struct ElementStyle
{
    ElementKind kind = ElementKind::Text;
    QRect rect;
    QFont font;
    bool hasFont = false;
    int align = 0;
    int style = 0;
    QImage skin;
};

// The content of one element in one cell. Elements never written in a cell are not drawn there. Kept small
// (a grid holds one per element of every written row); images are shared and rare.
struct ElementData
{
    QString text;
    std::shared_ptr<const QImage> image;
    uint32_t colour = 0xFF000000u;
    int16_t state = 0;
    bool written = false;

    bool HasImage() const { return image && !image->isNull(); }
};

// The elements of one tree item, indexed like the styles.
using ElementList = std::vector<ElementData>;
// The elements of one cell, indexed like its column's styles (may be empty or shorter: nothing written).
using ElementSpan = std::span<const ElementData>;

// A column of a grid: its width and the styles of the elements every cell of it carries.
struct GridColumn
{
    int width = 100;
    std::vector<ElementStyle> elements;
};
