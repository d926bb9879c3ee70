#include "designer/ReportPens.h"

#include "designer/DesignerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

constexpr uint32_t kRed = 0x0000FF;

ReportPen redPen()
{
    ReportPen pen;
    pen.Color = kRed;
    return pen;
}

void paintRed(ReportControl& control)
{
    control.Border.Pen = redPen();
    control.Border.InnerPen = redPen();
}

// One section with a box of each kind, every pen red.
ReportSection& addRedSection(ReportObject& report)
{
    report.Sections.push_back(std::make_unique<ReportSection>(&report));
    ReportSection& section = *report.Sections.back();
    ReportControl* box = section.Controls.Add(ReportControl::StaticBox);
    paintRed(*box);
    ReportControl* shape = section.Controls.Add(ReportControl::ShapeBox);
    paintRed(*shape);
    shape->AsShapeBox()->LinePen = redPen();
    ReportControl* line = section.Controls.Add(ReportControl::Line);
    paintRed(*line);
    line->AsLine()->LinePen = redPen();
    return section;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

// Every pen of every kind of object ends teal: line pens of shapes and lines, the border pens of all
// controls, sub-reports nested two deep, each cell of a free grid, a chart's axes and series in the innermost
// sub-report, and the detail grid; the grid keeps its size.
TEST(ReportPens, EveryPenOfEveryKindEndsTeal)
{
    ReportObject report;
    ReportSection& top = addRedSection(report);
    ReportControl* grid = top.Controls.Add(ReportControl::FreeGrid);
    paintRed(*grid);
    ReportFreeGrid& cells = *grid->AsFreeGrid();
    cells.ColLinePen = redPen();
    cells.RowLinePen = redPen();
    for (int32_t row = 1; row <= 3; ++row) {
        for (int32_t column = 1; column <= 2; ++column) {
            cells.CellAt(row, column).Border.Pen = redPen();
        }
    }
    ReportControl* outer = top.Controls.Add(ReportControl::SubReport);
    paintRed(*outer);
    ReportObject& outerReport = outer->AsSubReport()->Report();
    ReportControl* inner = addRedSection(outerReport).Controls.Add(ReportControl::SubReport);
    addRedSection(inner->AsSubReport()->Report());
    ReportChart& chart = *inner->AsSubReport()->Report().Sections.back()->Controls.Add(ReportControl::Chart)->AsChart();
    paintRed(chart);
    for (ReportChartAxis* axis : {&chart.XAxis, &chart.YAxis, &chart.Y2Axis}) {
        axis->LinePen = redPen();
    }
    for (int i = 0; i < 2; ++i) {
        ReportChartSeries& series = *chart.Series.Add();
        series.BorderPen = redPen();
        series.MarkerPen = redPen();
        series.Values = {1, 2};
    }
    ReportDetailGrid& detail = report.InsertDetailGrid();
    detail.Border.Pen = redPen();
    detail.RowLinePen = redPen();
    detail.ColLinePen = redPen();

    const std::vector<ReportPen*> pens = AllPens(report);
    ASSERT_EQ(pens.size(), 8u + 2 + 2 + 6 + 2 + 8 + 2 + 8 + (2 + 3 + 4) + 3)
        << "the report holds every pen it was built with";
    RecolourReportPens(report);
    for (size_t i = 0; i < pens.size(); ++i) {
        EXPECT_EQ(pens[i]->Color, kDesignPenColour) << "pen " << i;
    }
    EXPECT_EQ(cells.RowCount(), 3);
    EXPECT_EQ(cells.ColumnCount(), 2);
}

// A chart with two series: its three axis pens, then the border and marker pens of series 1 and 2, and its
// own border pens; the series' fill colours are not pens and stay.
TEST(ReportPens, AChartsAxesAndSeriesEndTeal)
{
    ReportObject report;
    report.Sections.push_back(std::make_unique<ReportSection>(&report));
    ReportChart& chart = *report.Sections.back()->Controls.Add(ReportControl::Chart)->AsChart();
    std::vector<ReportPen*> pens = {&chart.XAxis.LinePen, &chart.YAxis.LinePen, &chart.Y2Axis.LinePen};
    for (int i = 0; i < 2; ++i) {
        ReportChartSeries& series = *chart.Series.Add();
        series.FillColor = kRed;
        pens.push_back(&series.BorderPen);
        pens.push_back(&series.MarkerPen);
    }
    pens.push_back(&chart.Border.Pen);
    pens.push_back(&chart.Border.InnerPen);
    for (ReportPen* pen : pens) {
        *pen = redPen();
    }
    RecolourReportPens(report);
    for (size_t i = 0; i < pens.size(); ++i) {
        EXPECT_EQ(pens[i]->Color, kDesignPenColour) << "pen " << i;
    }
    EXPECT_EQ(chart.Series.Item(1)->FillColor, kRed);
    EXPECT_EQ(chart.Series.Item(2)->FillColor, kRed);
}

// The shipped templates already draw in teal: recolouring changes nothing of them.
TEST(ReportPens, TheShippedTemplatesAreUnchanged)
{
    for (const char* name : {"medical_record.grf", "prescription.grf", "bill.grf"}) {
        ReportObject report;
        ASSERT_TRUE(report.LoadFromText(readFile(std::filesystem::path(VANTIRO_TEMPLATE_DIR) / name))) << name;
        const std::string before = report.SaveToText();
        RecolourReportPens(report);
        EXPECT_EQ(report.SaveToText(), before) << name;
    }
}
