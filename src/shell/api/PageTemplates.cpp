/*
 * Sets up selection bars and list grids for the pages, and squeezes rows of fields into a narrower
 * width. Both list builders empty the grid, add columns, place text elements in them and set the
 * final column widths, all between LockUpdate and UnlockUpdate. The pick list also gets its header
 * row; no data rows are added. Nothing is kept between calls: the state lives in the controls
 * passed in.
 */
#include "shell/api/PageTemplates.h"

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ToolBarEx.h"
#include "core/AppGlobals.h"

#include <algorithm>

namespace PageTemplates {

namespace {

constexpr int32_t kCardColumnWidth = 310;
constexpr int32_t kCardElementHeight = 45;
constexpr int32_t kOneLine = -1;
constexpr int32_t kPickRowHeight = 45;

void clearGrid(AdvancedGridEx& grid)
{
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
}

} // namespace

void FillBar(ToolBarEx& bar, const ByteBuffer& font, uint32_t colour, const std::vector<BarItem>& items)
{
    bar.SetAttribute(ToolBarEx::kFont, font);
    for (size_t i = 0; i < items.size(); ++i) {
        InsertButton_ToolBarEx(bar, static_cast<int32_t>(i), Text(items[i].caption), colour, items[i].width);
    }
    // Only the selection is set here: each caption keeps `colour`, so a bar also marked by colour
    // needs SelectBarItem to tint item 0.
    SetButtonSelected_ToolBarEx(bar, 0, 1);
}

void SelectBarItem(ToolBarEx& bar, int32_t index, BarMarking marking)
{
    // The count is read again for each item: a bar's items can change while its handlers run.
    for (int32_t i = 0; i < GetButtonCount_ToolBarEx(bar); ++i) {
        // An index outside the bar matches no item, so every item ends up deselected.
        SetButtonSelected_ToolBarEx(bar, i, i == index ? 1 : 0);
        if (marking == BarMarking::SelectionAndColour) {
            SetButtonFontColor_ToolBarEx(bar, i, i == index ? kChosenBlue : kGrey);
        }
    }
}

void BuildCardList(AdvancedGridEx& grid, const CardTemplate& elements)
{
    grid.LockUpdate();
    clearGrid(grid);
    grid.InsertColumn(-1, 1, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, static_cast<int32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        const CardElement& e = elements[i];
        ControlSetElementAttribute_Text(
            grid, 0, static_cast<int32_t>(i), e.left, 0, e.width, kCardElementHeight, *e.font, e.align, kOneLine);
    }
    grid.SetColumnAttribute(0, kCardColumnWidth);
    grid.UnlockUpdate();
}

CardTemplate QueueCards()
{
    // Each left is the previous left plus its width: 5 + 70 = 75, 75 + 30 = 105, 105 + 150 = 255.
    // The last text ends at 305, inside the 310 column.
    return {{{5, 70, &fontYaHei18, kLeftMiddle},
             {75, 30, &fontYaHei16, kLeftMiddle},
             {105, 150, &fontYaHei14, kCentre},
             {255, 50, &fontYaHei14, kRightMiddle}}};
}

void BuildPickList(AdvancedGridEx& grid, const std::vector<PickColumn>& columns, int32_t textMargin)
{
    grid.LockUpdate();
    clearGrid(grid);
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto c = static_cast<int32_t>(i);
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, 1);
        // A hidden column (no width) keeps its text where it is: nothing of it is drawn.
        const int32_t margin = columns[i].width > 2 * textMargin ? textMargin : 0;
        // With width 100 and margin 8, the text starts at 8 and is 84 wide.
        ControlSetElementAttribute_Text(
            grid, c, 0, margin, 0, columns[i].width - 2 * margin, kPickRowHeight, fontYaHei16, columns[i].align);
        grid.SetColumnAttribute(c, columns[i].width);
    }
    const int32_t header = grid.InsertItem(-1, 1, 0, kPickRowHeight);
    for (size_t i = 0; i < columns.size(); ++i) {
        ControlSetElementData_Text(
            grid, kCellElement, header, static_cast<int32_t>(i), 0, 0, 0, 0, Text(columns[i].header), kHeaderColour);
    }
    grid.UnlockUpdate();
}

void ApplyStyles(std::initializer_list<GridStyle> styles)
{
    for (const GridStyle& s : styles) {
        if (s.display) {
            s.grid->SetAttribute(AdvancedGridEx::kAttributeDisplayStyle, *s.display);
        }
        if (s.scrollBars) {
            s.grid->SetAttribute(AdvancedGridEx::kAttributeScrollBars, *s.scrollBars);
        }
    }
}

void FitRow(std::initializer_list<ExuiControl*> row, int32_t right)
{
    // The row must hold at least one control; the left of the first is the fixed point of the
    // scaling.
    const int32_t first = (*row.begin())->GetLeft();
    int32_t last = first;
    for (const ExuiControl* field : row) {
        last = std::max(last, field->GetLeft() + field->GetWidth());
    }
    // Past this check last > right > first, so the divisor below is positive.
    if (last <= right || right <= first) {
        return;
    }
    const auto scaled = [&](int32_t x) { return first + (x - first) * (right - first) / (last - first); };
    for (ExuiControl* field : row) {
        // Both edges are scaled, not the width, so fields that touched still touch after integer
        // division. With first 10, last 1010 and right 510, a field from 210 to 410 becomes 110 to
        // 210.
        const int32_t left = scaled(field->GetLeft());
        field->SetRect(left, field->GetTop(), scaled(field->GetLeft() + field->GetWidth()) - left, field->GetHeight());
    }
}

} // namespace PageTemplates
