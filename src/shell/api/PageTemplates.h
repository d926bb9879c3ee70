#pragma once

#include "common/ByteBuffer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class AdvancedGridEx;
class ToolBarEx;

// What the pages build their bars and lists from. The handlers that fill the lists later write by column and
// element index, and the lists with a header row keep row 0 when they clear; both rely on what is set up here.
class ExuiControl;

namespace PageTemplates {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kHeaderColour = kGrey;
constexpr int32_t kFirstColumnWidth = 100;

// Alignment codes of the kit: 3 × horizontal + vertical, each 0 near, 1 centre, 2 far.
constexpr int32_t kLeftMiddle = 1;
constexpr int32_t kCentre = 4;
constexpr int32_t kRightMiddle = 7;

// Item widths are character cells of a measuring caption times the cell width, whatever the item's own
// caption: five cells of 17 pixels, 16 on the outpatient bar, seven for the longer fee kinds.
constexpr int32_t kCell = 17 * 5;
constexpr int32_t kOutpatientCell = 16 * 5;
constexpr int32_t kWideCell = 17 * 7;

struct BarItem
{
    const char* caption;
    int32_t width;
};
// The selection handler switches pages by item index, so each bar's order is its tab panel's page order.
void FillBar(ToolBarEx& bar, const ByteBuffer& font, uint32_t colour, const std::vector<BarItem>& items);

// The caption colour of the chosen item on the bars that mark it by colour as well as by selection.
constexpr uint32_t kChosenBlue = 0xFF0088FFu;
enum class BarMarking
{
    Selection,
    SelectionAndColour,
};
// Selects item `index` and no other item of `bar`; with colour, the chosen caption turns blue and the others
// grey.
void SelectBarItem(ToolBarEx& bar, int32_t index, BarMarking marking);

// Card lists: one column of four one-line texts, one patient or visit per row.
struct CardElement
{
    int32_t left;
    int32_t width;
    const ByteBuffer* font;
    int32_t align;
};
using CardTemplate = std::array<CardElement, 4>;
void BuildCardList(AdvancedGridEx& grid, const CardTemplate& elements);
// The card of the charge and pharmacy queues.
CardTemplate QueueCards();

// Pick lists: one text per column that fills it, and a header row. With a margin, each text keeps that many pixels
// clear on both sides of its column, so that a right-aligned text never runs into a left-aligned one beside it.
struct PickColumn
{
    const char* header;
    int32_t width;
    int32_t align;
};
void BuildPickList(AdvancedGridEx& grid, const std::vector<PickColumn>& columns, int32_t textMargin = 0);

// Display styles of the kit's lists: 7 the editing grids, 3 the drop-down pick lists, 1 the queues and detail
// lists; scroll bars 1 vertical, 17 both ways. Nothing: as the layout sets it.
struct GridStyle
{
    AdvancedGridEx* grid;
    std::optional<int32_t> display;
    std::optional<int32_t> scrollBars;
};
void ApplyStyles(std::initializer_list<GridStyle> styles);

// A row of fields laid out for the full-size screen keeps its layout where it fits; in a narrower panel (the
// 1366 and 1280 screens) its lefts and widths shrink by one factor, so every field stays whole before
// `right`. Laid out again, a row that fits is left alone.
void FitRow(std::initializer_list<ExuiControl*> row, int32_t right);
constexpr std::nullopt_t kAsLaidOut = std::nullopt;

} // namespace PageTemplates
