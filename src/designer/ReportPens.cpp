/*
 * Overwrites the colour of a report's pens in place and leaves the rest of each pen as it was. The
 * walk over the controls deals first with the pens peculiar to one kind of control, then with the
 * border pens that all kinds share; the detail grid comes last. Sub-reports are handled by
 * recursion, so nested ones are followed too.
 */
#include "designer/ReportPens.h"

#include "common/report/ReportObject.h"

namespace {

void recolour(ReportPen& pen)
{
    pen.Color = kDesignPenColour;
}

} // namespace

void RecolourReportPens(ReportObject& report)
{
    // A sub-report's walk restarts the report's own: the nested walk runs on another report object, so the
    // position of this one is kept.
    for (ReportControl* control = report.FindFirstControl(); control; control = report.FindNextControl()) {
        switch (control->ControlType()) {
        case ReportControl::ShapeBox:
            recolour(control->AsShapeBox()->LinePen);
            break;
        case ReportControl::SubReport:
            RecolourReportPens(control->AsSubReport()->Report());
            break;
        case ReportControl::Line:
            recolour(control->AsLine()->LinePen);
            break;
        case ReportControl::Chart: {
            ReportChart& chart = *control->AsChart();
            recolour(chart.XAxis.LinePen);
            recolour(chart.YAxis.LinePen);
            recolour(chart.Y2Axis.LinePen);
            // Series count from 1, so the last index is Count() itself; a chart without series
            // skips the loop.
            for (int32_t i = 1; i <= chart.Series.Count(); ++i) {
                recolour(chart.Series.Item(i)->BorderPen);
                recolour(chart.Series.Item(i)->MarkerPen);
            }
            break;
        }
        case ReportControl::FreeGrid:
            RecolourFreeGridPens(*control->AsFreeGrid());
            break;
        default:
            break;
        }
        // The breaks above leave the switch and not the loop, so kinds without a case of their own
        // still get these two.
        recolour(control->Border.InnerPen);
        recolour(control->Border.Pen);
    }
    if (ReportDetailGrid* grid = report.DetailGrid()) {
        recolour(grid->Border.Pen);
        recolour(grid->RowLinePen);
        recolour(grid->ColLinePen);
    }
}

void RecolourFreeGridPens(ReportFreeGrid& grid)
{
    recolour(grid.ColLinePen);
    recolour(grid.RowLinePen);
    const int32_t rows = grid.RowCount();
    const int32_t columns = grid.ColumnCount();
    // Cells count from 1 both ways: 2 rows and 3 columns run from (1, 1) to (2, 3).
    for (int32_t row = 1; row <= rows; ++row) {
        for (int32_t column = 1; column <= columns; ++column) {
            recolour(grid.CellAt(row, column).Border.Pen);
        }
    }
}
