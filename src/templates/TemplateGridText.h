#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"

#include <cstdint>

// The colours and the one way of writing a cell's text that the formula library and its editor share.
namespace TemplateGridText {

inline constexpr uint32_t kBlack = 0xFF000000u;
inline constexpr uint32_t kGrey = 0xFF606060u;
inline constexpr uint32_t kLightGrey = 0xFFC0C0C0u;
inline constexpr uint32_t kMagenta = 0xFFFF00FFu;

inline void Write(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, element, 0, 0, 0, text, colour);
}

} // namespace TemplateGridText
