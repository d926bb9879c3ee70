#pragma once

#include <cstdint>

class ReportFreeGrid;
class ReportObject;

// The designer shows every template with one pen colour, teal (0x808000 in the engine's blue-green-red
// order), the colour the shipped templates already use; the colour is saved with the design.
constexpr uint32_t kDesignPenColour = 0x808000;

// Every pen of the report: the line pens of shapes and lines, the border pens of every control, a chart's three
// axis pens and the border and marker pens of each of its series, sub-reports through their own reports, free
// grids through their cells, and the detail grid's pens.
void RecolourReportPens(ReportObject& report);
// The two line pens of a free grid and the border pen of each of its cells.
void RecolourFreeGridPens(ReportFreeGrid& grid);
