/*
 * Checks the report design itself: reading a JSON template strictly into bands, controls and
 * parameters, changing it through its members, and writing it back. The round-trip tests load or
 * build a design, save it, load the saved text into a second ReportObject and compare the two. The
 * refusal tests give one fault at a time and look at the message or at what the report still
 * holds. The grid tests cover cells that are made only when addressed or listed, and how such a
 * grid is laid out.
 */
#include "common/report/ReportObject.h"

#include "common/report/ReportDocument.h"
#include "print/PrintTestSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tests count on this shape: band 甲 holds a box and a line, so controls added to it begin at
// index 2, and the box's parameter has a default text.
const char* const kSmallTemplate = R"({
  "format": "vantiro-report", "version": 1, "title": "小样",
  "parameters": [{"name": "参数_姓名", "default": "姓名："}],
  "sections": [
    {"kind": "reportHeader", "name": "甲", "height": 1.0, "controls": [
      {"type": "staticBox", "left": 0, "top": 0, "width": 5, "height": 0.8, "parameter": "参数_姓名"},
      {"type": "line", "left": 0, "top": 0.9, "width": 18, "height": 0, "pen": {"color": 8421376}}
    ]},
    {"kind": "pageFooter", "name": "脚", "height": 1.0, "controls": [
      {"type": "staticBox", "width": 8, "height": 0.8, "text": "打印时间：", "systemVariable": "PrintDateTime"}
    ]}
  ]
})";

} // namespace

TEST(ReportObjectTest, LoadsParametersSectionsAndControlsOfATemplate)
{
    ReportObject report;
    std::string error;
    ASSERT_TRUE(report.LoadFromText(kSmallTemplate, &error)) << error;
    EXPECT_EQ(report.Title, Text("小样"));
    ASSERT_NE(report.ParameterByName("参数_姓名"), nullptr);
    EXPECT_EQ(report.ParameterByName("参数_姓名")->AsString, Text("姓名："));
    EXPECT_EQ(report.ParameterByName("参数_年龄"), nullptr);
    ASSERT_NE(report.ReportHeader("甲"), nullptr);
    EXPECT_EQ(report.ReportHeader("脚"), nullptr) << "a page footer is not a report header";
    EXPECT_EQ(report.ReportHeader("甲")->Controls.Count(), 2u);
    // Controls get the report's base font unless they name their own.
    EXPECT_EQ(report.ReportHeader("甲")->Controls.Item(0)->Font.Name, Text("宋体"));
}

TEST(ReportObjectTest, WalksEveryControlOfEverySection)
{
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kSmallTemplate));
    report.ReportHeader("甲")->Controls.Add(ReportControl::FreeGrid);
    std::vector<int32_t> types;
    // The report remembers the position between the calls, so FindFirstControl starts the walk and
    // FindNextControl carries it across the band borders until it gives null.
    for (ReportControl* control = report.FindFirstControl(); control; control = report.FindNextControl()) {
        types.push_back(control->ControlType());
    }
    // Band order, then order within the band: the header's box (1) and line (10), the grid added
    // after them (13), then the footer's box (1).
    EXPECT_EQ(types, (std::vector<int32_t>{1, 10, 13, 1}));
}

TEST(ReportObjectTest, SavedTemplateLoadsBackTheSameDesign)
{
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kSmallTemplate));
    const std::string saved = report.SaveToText();
    ReportObject again;
    std::string error;
    ASSERT_TRUE(again.LoadFromText(saved, &error)) << error;
    // Equal texts show that loading loses nothing that saving writes. A member that saving leaves
    // out would be missing from both and go unnoticed, which is why the chart, grid and sub-report
    // test below also compares members.
    EXPECT_EQ(again.SaveToText(), saved);
    EXPECT_EQ(again.ReportHeader("甲")->Controls.Count(), 2u);
}

// A chart, a free grid and a sub-report (with a box bound to its own parameter) are saved with the design and
// read back with every member: axes, series and their pens, the grid's sizes and its cells, the nested report.
TEST(ReportObjectTest, ChartsFreeGridsAndSubReportsAreSavedAndReadBack)
{
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kSmallTemplate));
    ReportSection& band = *report.ReportHeader("甲");

    // The helper supplies the title, the width, three categories and two series that are read back
    // below; the lines after it change single members so that values other than the helper's are
    // saved too.
    ReportChart& chart = AddIncomeChart(band, 1, 2);
    chart.YAxis.LinePen.Color = 0x0000FF;
    chart.Y2Axis.Visible = true;
    // Series are numbered from 1, while their Values and the band's Controls count from 0.
    chart.Series.Item(1)->Values[0] = 1200.5;
    chart.Series.Item(1)->FillColor = 0x3060C0;
    chart.Series.Item(2)->Values.pop_back();
    chart.Series.Item(2)->MarkerPen = {0x00FF00, 1.5};

    ReportFreeGrid& grid = *band.Controls.Add(ReportControl::FreeGrid)->AsFreeGrid();
    grid.Left = 0.5;
    // Addressing column 3 and row 2 is enough to make the grid that large; the 2 by 3 size checked
    // below comes from these calls, not from a size set beforehand.
    grid.ColumnAt(3).Width = 3.25;
    grid.RowAt(2).Height = 0.9;
    grid.CellAt(1, 1).Text = "药名";
    grid.CellAt(2, 3).Border.Styles = 15;
    grid.CellAt(2, 3).Font.Bold = true;
    grid.CellAt(2, 2).TextFormat.TextAlign = 34;
    grid.RowLinePen.Color = 0x00FF00;

    ReportSubReport& sub = *band.Controls.Add(ReportControl::SubReport)->AsSubReport();
    sub.Top = 9;
    ReportObject& inner = sub.Report();
    // The nested report needs its own declaration of the parameter: a box in it bound to a name
    // that only the outer report declares is refused at loading.
    inner.Parameters.push_back({"参数_子", "子报表："});
    // A section is constructed with the report it belongs to and is then owned by that report's
    // list, so the inner report, not the outer one, is passed here.
    inner.Sections.push_back(std::make_unique<ReportSection>(&inner));
    inner.Sections.back()->Name = "子区";
    inner.Sections.back()->Controls.Add(ReportControl::StaticBox)->AsStaticBox()->Parameter = "参数_子";
    inner.Sections.back()->Controls.Add(ReportControl::SubReport);

    const std::string saved = report.SaveToText();
    ReportObject again;
    std::string error;
    ASSERT_TRUE(again.LoadFromText(saved, &error)) << error;
    EXPECT_EQ(again.SaveToText(), saved);
    ReportSection& read = *again.ReportHeader("甲");
    // Two controls from the template, then the chart, grid and sub-report in the order they were
    // added; the indexes 2, 3 and 4 below depend on it.
    ASSERT_EQ(read.Controls.Count(), 5u);

    const ReportChart* c = read.Controls.Item(2)->AsChart();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ControlType(), 11);
    EXPECT_DOUBLE_EQ(c->Width, 12);
    EXPECT_EQ(c->Title, Text("门诊收入"));
    EXPECT_EQ(c->Categories, (std::vector<Text>{"一月", "二月", "三月"}));
    EXPECT_EQ(c->XAxis.Title, Text("月份"));
    EXPECT_EQ(c->YAxis.LinePen.Color, 0x0000FFu);
    EXPECT_TRUE(c->Y2Axis.Visible);
    ASSERT_EQ(c->Series.Count(), 2);
    EXPECT_EQ(c->Series.Item(1)->Values, (std::vector<double>{1200.5, 980, 1430}));
    EXPECT_EQ(c->Series.Item(1)->FillColor, 0x3060C0u);
    EXPECT_EQ(c->Series.Item(2)->SeriesType, ReportChartSeries::Kind::Line);
    EXPECT_TRUE(c->Series.Item(2)->OnY2Axis);
    EXPECT_EQ(c->Series.Item(2)->MarkerPen, (ReportPen{0x00FF00, 1.5}));
    EXPECT_EQ(c->Series.Item(3), nullptr);
    EXPECT_EQ(c->Series.Item(0), nullptr);

    const ReportFreeGrid* g = read.Controls.Item(3)->AsFreeGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->ColumnCount(), 3);
    EXPECT_DOUBLE_EQ(g->ColumnAt(3).Width, 3.25);
    EXPECT_DOUBLE_EQ(g->RowAt(2).Height, 0.9);
    // FindCell looks without making a cell and gives null where there is none, so it also works on
    // this const grid; CellAt would grow the grid.
    EXPECT_EQ(g->FindCell(1, 1)->Text, Text("药名"));
    EXPECT_EQ(g->FindCell(2, 3)->Border.Styles, 15);
    EXPECT_TRUE(g->FindCell(2, 3)->Font.Bold);
    EXPECT_EQ(g->FindCell(2, 2)->TextFormat.TextAlign, 34);
    EXPECT_EQ(g->RowLinePen.Color, 0x00FF00u);

    const ReportSubReport* s = read.Controls.Item(4)->AsSubReport();
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->Top, 9);
    ASSERT_EQ(s->Report().Sections.size(), 1u);
    EXPECT_EQ(s->Report().Sections[0]->Name, Text("子区"));
    EXPECT_EQ(s->Report().Sections[0]->Controls.Item(0)->AsStaticBox()->Parameter, Text("参数_子"));
    EXPECT_NE(s->Report().Sections[0]->Controls.Item(1)->AsSubReport(), nullptr) << "a sub-report in a sub-report";
    EXPECT_EQ(again.ParameterByName("参数_子"), nullptr) << "the sub-report's parameters are its own";
}

// Texts and numbers are written so that they read back exactly: quotes, backslashes and control characters
// escaped, UTF-8 as it is, every number in the digits that give it back bit for bit (-0 keeps its sign).
TEST(ReportObjectTest, TextsAndNumbersAreWrittenSoThatTheyReadBackExactly)
{
    const Text drawn = Text::FromUtf8("引号\"、反斜杠\\、换行\n、制表\t、\x01\x1f 与 /");
    // Values that a shorter or rounded notation would spoil: 0.1 + 0.2 is 0.30000000000000004,
    // 499.99999999999994 is the double next below 500, and 5e-324 is the smallest one above zero.
    const double lengths[] = {-0.0, 0.1 + 0.2, 1e-300, 499.99999999999994, 5e-324, 1.0 / 3, 100};
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kSmallTemplate));
    ReportSection& band = *report.ReportHeader("甲");
    for (const double length : lengths) {
        ReportStaticBox& box = *band.Controls.Add(ReportControl::StaticBox)->AsStaticBox();
        box.Text = drawn;
        box.Left = length;
        // Only -0 differs from its absolute value here, so Left carries the sign and Width gets
        // the plain zero.
        box.Width = std::abs(length);
    }
    ReportChart& chart = *band.Controls.Add(ReportControl::Chart)->AsChart();
    chart.Categories = {"一", "二", "三"};
    chart.Series.Add()->Values = {123456789012.5, -1e12, 1e-7};

    const std::string saved = report.SaveToText();
    ReportObject again;
    std::string error;
    ASSERT_TRUE(again.LoadFromText(saved, &error)) << error;
    EXPECT_EQ(again.SaveToText(), saved);
    const ReportSection& read = *again.ReportHeader("甲");
    ASSERT_EQ(read.Controls.Count(), 2 + std::size(lengths) + 1);
    for (size_t i = 0; i < std::size(lengths); ++i) {
        SCOPED_TRACE(i);
        const ReportStaticBox& box = *read.Controls.Item(2 + i)->AsStaticBox();
        EXPECT_EQ(box.Text, drawn);
        // Compared by bits because -0.0 == 0.0 is true: with plain equality a lost sign would
        // pass.
        EXPECT_EQ(std::bit_cast<uint64_t>(box.Left), std::bit_cast<uint64_t>(lengths[i]));
        EXPECT_EQ(box.Width, std::abs(lengths[i]));
    }
    EXPECT_EQ(read.Controls.Item(2 + std::size(lengths))->AsChart()->Series.Item(1)->Values,
              (std::vector<double>{123456789012.5, -1e12, 1e-7}));
}

// A refusal names the place of the value refused, down through bands, controls, cells and sub-reports.
TEST(ReportObjectTest, ARefusalNamesThePlaceOfTheValue)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Places in the message count from zero, while a cell's row and column count from one. The
    // empty first band in the first case moves the refused one to sections[1]; in the second case
    // the first "a" is accepted and the repeat at parameters[1] is refused.
    const Case cases[] = {
        {R"({"format": "vantiro-report", "version": 1, "sections": [{}, {"controls": [{"type": "freeGrid",
            "rows": [1, 1], "columns": [1], "cells": [{"row": 2, "column": 1, "border": {"pen": {"color": -1}}}]}]}]})",
         "template.sections[1].controls[0].cells[0].border.pen: \"color\" is not an integer in range"},
        {R"({"format": "vantiro-report", "version": 1, "sections": [{"controls": [{"type": "subReport",
            "report": {"parameters": [{"name": "a"}, {"name": "a"}]}}]}]})",
         "template.sections[0].controls[0].report.parameters[1]: a parameter needs a name of its own"},
        {R"({"format": "vantiro-report", "version": 1, "page": {"paperWidth": 1}})",
         "page: \"paperWidth\" is not a number in range"},
    };
    for (const Case& c : cases) {
        ReportObject report;
        std::string error;
        EXPECT_FALSE(report.LoadFromText(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ReportObjectTest, RefusesAnythingButStrictTemplateDataAndKeepsNothingOfIt)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Leaves the sections array open, so each case that uses it adds its band and closes with ]}.
    // The parameter p is declared here so that the sub-report case fails on the scope of the name,
    // not on its absence everywhere.
    const std::string head =
        R"({"format": "vantiro-report", "version": 1, "parameters": [{"name": "p"}], "sections": [)";
    // Some cases use the raw string delimiter j because their text contains )", which would end a
    // plain raw string early: "x()" is one.
    const std::vector<Case> cases = {
        {"not JSON", "Object Report\r\n\tVersion='6.8.9.1'"},
        {"another format", R"({"format": "other", "version": 1})"},
        {"a later version", R"({"format": "vantiro-report", "version": 2})"},
        {"an unknown member (a script)", R"j({"format": "vantiro-report", "version": 1, "script": "x()"})j"},
        {"a control member nobody knows", head + R"j({"controls": [{"type": "staticBox", "onPrint": "alert(1)"}]}]})j"},
        {"an unknown control type", head + R"({"controls": [{"type": "barcode"}]}]})"},
        {"a chart value without its category",
         head + R"({"controls": [{"type": "chart", "categories": ["一"], "series": [{"values": [1, 2]}]}]}]})"},
        {"a chart series of an unknown kind",
         head + R"({"controls": [{"type": "chart", "series": [{"kind": "pie"}]}]}]})"},
        {"a chart value that is not a number",
         head + R"({"controls": [{"type": "chart", "categories": ["一"], "series": [{"values": ["1"]}]}]}]})"},
        {"a grid cell outside the grid",
         head
             + R"({"controls": [{"type": "freeGrid", "columns": [1], "rows": [1], "cells": [{"row": 2, "column": 1}]}]}]})"},
        {"a sub-report box bound to a parameter only its parent declares",
         head
             + R"({"controls": [{"type": "subReport", "report": {"sections": [{"controls": [)"
               R"({"type": "staticBox", "parameter": "p"}]}]}}]}]})"},
        {"a box bound to an undeclared parameter",
         head + R"({"controls": [{"type": "staticBox", "parameter": "q"}]}]})"},
        {"an unknown system variable",
         head + R"j({"controls": [{"type": "staticBox", "systemVariable": "Expression(1+1)"}]}]})j"},
        {"an alignment out of the list", head + R"({"controls": [{"type": "staticBox", "textAlign": 35}]}]})"},
        {"a length out of range", head + R"({"height": 1e9}]})"},
        {"a duplicate member", R"({"format": "vantiro-report", "format": "vantiro-report", "version": 1})"},
        {"text after the template", R"({"format": "vantiro-report", "version": 1} {})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportObject report;
        // A good template is loaded first, so the empty lists below prove that a refusal also
        // clears what was there before.
        ASSERT_TRUE(report.LoadFromText(kSmallTemplate));
        std::string error;
        EXPECT_FALSE(report.LoadFromText(c.text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(report.Parameters.empty());
        EXPECT_TRUE(report.Sections.empty());
    }
}

TEST(ReportObjectTest, AMissingFileLeavesAnEmptyReportNotThePreviousOne)
{
    PrintTestFolder folder;
    ReportObject report;
    // The folder already has this template; the assertion makes sure there is a previous design
    // for the failed load to clear.
    ASSERT_TRUE(report.LoadFromFile(Text::FromUtf8(folder.File("data/templates/模版_门诊_病历表.grf").toStdString())));
    EXPECT_FALSE(report.Sections.empty());
    EXPECT_FALSE(report.LoadFromFile(Text::FromUtf8(folder.File("data/templates/none.grf").toStdString())));
    EXPECT_TRUE(report.Sections.empty());
    EXPECT_EQ(report.ParameterByName("参数_姓名"), nullptr);
}

TEST(ReportObjectTest, FreeGridGrowsToTheAddressedCellsWithinItsBound)
{
    ReportFreeGrid grid;
    grid.Font.Name = "微软雅黑";
    grid.CellAt(3, 2).Text = "当归";
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.CellAt(3, 2).Text, Text("当归"));
    EXPECT_EQ(grid.CellAt(1, 1).Font.Name, Text("微软雅黑")) << "new cells take the grid's font";
    grid.SetColumnCount(5);
    EXPECT_EQ(grid.CellAt(3, 2).Text, Text("当归")) << "widening keeps the cells";

    // Addresses outside the grid's bound reach a scratch cell and change nothing printed.
    grid.CellAt(0, 1).Text = "x";
    // One past the limit is the nearest address that must not grow the grid; the row count of 3
    // below shows that it did not.
    grid.CellAt(ReportFreeGrid::kMaxRows + 1, 1).Text = "x";
    grid.RowAt(-1).Height = 9;
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.FindCell(0, 1), nullptr);
    EXPECT_EQ(grid.ColumnCount(), 5);
}

// A grid is read with the cells the template lists; the others are not made, yet the grid keeps its size and
// draws a rule for every row and column.
TEST(ReportObjectTest, AGridIsReadWithOnlyTheCellsItLists)
{
    const std::string text = R"({"format": "vantiro-report", "version": 1, "sections": [{"controls": [
        {"type": "freeGrid", "width": 10, "rows": [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5],
         "columns": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1],
         "cells": [{"row": 2, "column": 3, "text": "当归"}, {"row": 10, "column": 20, "border": {"sides": 15}}]}
    ]}]})";
    ReportObject report;
    std::string error;
    ASSERT_TRUE(report.LoadFromText(text, &error)) << error;
    const ReportFreeGrid& grid = *report.Sections[0]->Controls.Item(0)->AsFreeGrid();
    EXPECT_EQ(grid.RowCount(), 10);
    EXPECT_EQ(grid.ColumnCount(), 20);
    EXPECT_EQ(grid.MadeCells().size(), 2u);
    // Inside the grid yet never made: code that reads cells has to expect null even for valid
    // addresses.
    EXPECT_EQ(grid.FindCell(1, 1), nullptr);
    EXPECT_EQ(grid.FindCell(2, 3)->Text, Text("当归"));

    const ReportDocument document = ReportDocument::Build(report, QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    int rules = 0;
    int frames = 0;
    for (const ReportDocument::Item& item : document.Pages().at(0).items) {
        rules += item.kind == ReportDocument::Item::Kind::Rule ? 1 : 0;
        frames += item.kind == ReportDocument::Item::Kind::Frame ? 1 : 0;
    }
    // Per row its bottom rule and 21 column rules, and the rule over the first row.
    EXPECT_EQ(rules, 10 * 22 + 1);
    // Only the cell in row 10 has a border, which is laid out as one frame, not as four rules.
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(document.PageText(0).contains(QStringLiteral("当归")));

    // Written back, the grid holds the same cells and no more.
    ReportObject again;
    // Saved after the layout, so this also shows that building the document made no cells.
    ASSERT_TRUE(again.LoadFromText(report.SaveToText(), &error)) << error;
    EXPECT_EQ(again.Sections[0]->Controls.Item(0)->AsFreeGrid()->MadeCells().size(), 2u);
}
