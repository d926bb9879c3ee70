/*
 * Flattens the pens of a report into one list and looks up a text box by its caption, so that
 * tests can check or repaint the pens and reach a box without knowing its index. Both functions
 * return pointers into the report passed in, so a write through them changes that report, and they
 * must not be used after it is reloaded or destroyed.
 */
#include "designer/DesignerTestSupport.h"

std::vector<ReportPen*> AllPens(ReportObject& report)
{
    std::vector<ReportPen*> pens;
    for (const auto& section : report.Sections) {
        for (size_t i = 0; i < section->Controls.Count(); ++i) {
            ReportControl* control = section->Controls.Item(i);
            // Added for every control before its type is looked at; a chart with two series thus
            // gives 2 + 3 axis + 4 series pens, 9 in all.
            pens.push_back(&control->Border.Pen);
            pens.push_back(&control->Border.InnerPen);
            if (ReportLine* line = control->AsLine()) {
                pens.push_back(&line->LinePen);
            } else if (ReportShapeBox* shape = control->AsShapeBox()) {
                pens.push_back(&shape->LinePen);
            } else if (ReportSubReport* sub = control->AsSubReport()) {
                // The recursion also takes in the nested report's own detail grid and deeper
                // sub-reports.
                for (ReportPen* pen : AllPens(sub->Report())) {
                    pens.push_back(pen);
                }
            } else if (ReportChart* chart = control->AsChart()) {
                pens.push_back(&chart->XAxis.LinePen);
                pens.push_back(&chart->YAxis.LinePen);
                pens.push_back(&chart->Y2Axis.LinePen);
                // Series, like grid rows and columns, count from 1, while Controls counts from 0.
                for (int32_t series = 1; series <= chart->Series.Count(); ++series) {
                    pens.push_back(&chart->Series.Item(series)->BorderPen);
                    pens.push_back(&chart->Series.Item(series)->MarkerPen);
                }
            } else if (ReportFreeGrid* grid = control->AsFreeGrid()) {
                pens.push_back(&grid->ColLinePen);
                pens.push_back(&grid->RowLinePen);
                for (int32_t row = 1; row <= grid->RowCount(); ++row) {
                    for (int32_t column = 1; column <= grid->ColumnCount(); ++column) {
                        pens.push_back(&grid->CellAt(row, column).Border.Pen);
                    }
                }
            }
        }
    }
    if (ReportDetailGrid* grid = report.DetailGrid()) {
        pens.push_back(&grid->Border.Pen);
        pens.push_back(&grid->RowLinePen);
        pens.push_back(&grid->ColLinePen);
    }
    return pens;
}

ReportControl* BoxWithText(ReportObject& report, const char* section, const char* text)
{
    ReportSection* band = report.ReportHeader(Text::FromUtf8(section));
    // A null band ends the loop at once, so an unknown section gives null.
    for (size_t i = 0; band && i < band->Controls.Count(); ++i) {
        ReportControl* control = band->Controls.Item(i);
        // The match is exact and the first one wins; once a test changes the text, the old one no
        // longer finds the box.
        if (control->AsStaticBox() && control->AsStaticBox()->Text == Text::FromUtf8(text)) {
            return control;
        }
    }
    return nullptr;
}
