#pragma once

#include "common/Text.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AdvancedGridEx;
class TreeListEx;
class QWidget;

// What a person sees of a grid or a tree list, for tests: rows, heights, the current row, every element's
// text, colour and state, merged cells, and where to click to hit a cell or an element.
class GridInspector
{
public:
    static int RowCount(const AdvancedGridEx& grid);
    static int RowHeight(const AdvancedGridEx& grid, int row);
    static int CurrentRow(const AdvancedGridEx& grid);
    static int CurrentColumn(const AdvancedGridEx& grid);
    static int ColumnCount(const AdvancedGridEx& grid);
    static int ColumnWidth(const AdvancedGridEx& grid, int column);
    // Number of elements in a column's template.
    static int ElementCount(const AdvancedGridEx& grid, int column);
    static bool IsWritten(const AdvancedGridEx& grid, int row, int column, int element);
    static Text ElementText(const AdvancedGridEx& grid, int row, int column, int element);
    static uint32_t ElementColour(const AdvancedGridEx& grid, int row, int column, int element);
    static int ElementState(const AdvancedGridEx& grid, int row, int column, int element);
    static bool ElementHasImage(const AdvancedGridEx& grid, int row, int column, int element);
    // The first and last cell of the merged area that holds the cell, or nothing.
    static std::optional<std::pair<QPoint, QPoint>> MergedArea(const AdvancedGridEx& grid, int row, int column);
    // First and last row painted in the current view (-1, -1 when none).
    static std::pair<int, int> RowsInView(const AdvancedGridEx& grid);
    static int PaintCount(const AdvancedGridEx& grid);
    // A text of a cell in view that a person cannot read whole: cut with an ellipsis, wrapped past its
    // element's foot, a short caption broken over two lines, an element wider than its cell, or a button that
    // runs past its cell's side. `box` is the element's rectangle, as its cell shows it, in the mouse target's
    // coordinates.
    struct CutText
    {
        int row;
        int column;
        int element;
        QRect box;
        Text text;
    };
    static std::vector<CutText> CutTexts(const AdvancedGridEx& grid);
    // The same, each written text first given to `widen`, which returns a text the element may come to show in its
    // place (a larger figure of money), or an empty text to leave the element unchecked.
    static std::vector<CutText> CutTexts(const AdvancedGridEx& grid,
                                         const std::function<QString(const QString&)>& widen);

    // The widget that takes the mouse, and a point in it inside the cell / the element (scrolled into view
    // first); nothing when it is not on screen.
    static QWidget* MouseTarget(const AdvancedGridEx& grid);
    static std::optional<QPoint> CellPoint(AdvancedGridEx& grid, int row, int column);
    static std::optional<QPoint> ElementPoint(AdvancedGridEx& grid, int row, int column, int element);
    // Where the written text of an element is drawn, in the mouse target's coordinates (its alignment in the
    // element's rectangle, one line); nothing when the element is not written or its text is empty.
    static std::optional<QRect> ElementTextRect(const AdvancedGridEx& grid, int row, int column, int element);

    static int ItemCount(const TreeListEx& tree);
    static int ItemHeight(const TreeListEx& tree, int index);
    static int ItemLevel(const TreeListEx& tree, int index);
    static bool IsItemShown(const TreeListEx& tree, int index);
    static bool IsItemExpanded(const TreeListEx& tree, int index);
    static Text ItemCaption(const TreeListEx& tree, int index);
    static uint32_t ItemColour(const TreeListEx& tree, int index);
    static int CurrentItem(const TreeListEx& tree);
    static Text ElementText(const TreeListEx& tree, int index, int element);
    static uint32_t ElementColour(const TreeListEx& tree, int index, int element);
    static int PaintCount(const TreeListEx& tree);
    static QWidget* MouseTarget(const TreeListEx& tree);
    static std::optional<QPoint> ItemPoint(TreeListEx& tree, int index);
};
