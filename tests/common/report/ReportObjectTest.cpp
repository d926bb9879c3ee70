#include "common/report/ReportObject.h"

#include "print/PrintTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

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
    for (ReportControl* control = report.FindFirstControl(); control; control = report.FindNextControl()) {
        types.push_back(control->ControlType());
    }
    EXPECT_EQ(types, (std::vector<int32_t>{1, 10, 13, 1}));
}

TEST(ReportObjectTest, SavedTemplateLoadsBackTheSameDesign)
{
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kSmallTemplate));
    // A run-time table belongs to one printing: it is not saved with the design.
    report.ReportHeader("甲")->Controls.Add(ReportControl::FreeGrid);
    const std::string saved = report.SaveToText();
    ReportObject again;
    std::string error;
    ASSERT_TRUE(again.LoadFromText(saved, &error)) << error;
    EXPECT_EQ(again.SaveToText(), saved);
    EXPECT_EQ(again.ReportHeader("甲")->Controls.Count(), 2u);
}

TEST(ReportObjectTest, RefusesAnythingButStrictTemplateDataAndKeepsNothingOfIt)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const std::string head =
        R"({"format": "vantiro-report", "version": 1, "parameters": [{"name": "p"}], "sections": [)";
    const std::vector<Case> cases = {
        {"not JSON", "Object Report\r\n\tVersion='6.8.9.1'"},
        {"another format", R"({"format": "other", "version": 1})"},
        {"a later version", R"({"format": "vantiro-report", "version": 2})"},
        {"an unknown member (a script)", R"j({"format": "vantiro-report", "version": 1, "script": "x()"})j"},
        {"a control member nobody knows", head + R"j({"controls": [{"type": "staticBox", "onPrint": "alert(1)"}]}]})j"},
        {"an unknown control type", head + R"({"controls": [{"type": "chart"}]}]})"},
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
    grid.CellAt(ReportFreeGrid::kMaxRows + 1, 1).Text = "x";
    grid.RowAt(-1).Height = 9;
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.FindCell(0, 1), nullptr);
    EXPECT_EQ(grid.ColumnCount(), 5);
}
