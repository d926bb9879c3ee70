#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"

#include <cstdint>

// What the formula library and its editor draw alike: their colours, their row heights, the one way of writing a
// cell's text, the five formula fields' grid and the herb tiles' captions.
namespace TemplateGridText {

inline constexpr uint32_t kBlack = 0xFF000000u;
inline constexpr uint32_t kGrey = 0xFF606060u;
inline constexpr uint32_t kLightGrey = 0xFFC0C0C0u;
inline constexpr uint32_t kMagenta = 0xFFFF00FFu;
// A formula field's row, a row of five herb tiles and a row of the editor's herb search list.
inline constexpr int32_t kFieldRowHeight = 45;
inline constexpr int32_t kHerbRowHeight = 60;
inline constexpr int32_t kSearchRowHeight = 41;

inline void Write(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, element, 0, 0, 0, text, colour);
}

// Empties `grid` and lays out the five formula fields: the caption in a 100-wide first column, the value beside
// it to the grid's width. The caller holds the grid's update lock.
inline void BuildFormulaFieldGrid(AdvancedGridEx& grid)
{
    const int32_t width = grid.GetWidth();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    grid.InsertColumn(-1, 1, 100);
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Text(grid, 0, 0, 5, 0, 100, kFieldRowHeight, fontYaHei16, 1);
    grid.InsertColumn(-1, 1, width - 100);
    ControlInsertElement(grid, 1, -1, 1);
    ControlSetElementAttribute_Text(grid, 1, 0, 5, 0, width - 104, kFieldRowHeight, fontYaHei16, 1);
    for (const char* caption : {"方剂名称", "来源出处", "主治症状", "功用功效", "加减法则"}) {
        const int32_t row = grid.InsertItem(-1, 1, 0, kFieldRowHeight);
        Write(grid, row, 0, 0, Text(caption), kGrey);
    }
}

// The captions an empty herb tile shows in place of a herb's name, dose, unit and decoction.
inline void WriteEmptyHerbTile(AdvancedGridEx& grid, int32_t row, int32_t column)
{
    Write(grid, row, column, 0, Text("药名"), kGrey);
    Write(grid, row, column, 1, Text("剂量"), kGrey);
    Write(grid, row, column, 2, Text("克"), kGrey);
    Write(grid, row, column, 4, Text("煎法"), kLightGrey);
}

// A tile's decoction: the caption when it has none.
inline void WriteTisane(AdvancedGridEx& grid, int32_t row, int32_t column, const Text& tisane)
{
    if (tisane.IsEmpty()) {
        Write(grid, row, column, 4, Text("煎法"), kLightGrey);
    } else {
        Write(grid, row, column, 4, tisane, kMagenta);
    }
}

} // namespace TemplateGridText
