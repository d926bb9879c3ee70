#include "common/report/ReportBudget.h"

#include "common/report/ReportObject.h"
#include "support/FileBytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>
#include <string>
#include <vector>

namespace {

using B = ReportBudget;

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

Json::Value templateOf(Json::Value sections)
{
    Json::Value root(Json::objectValue);
    root["format"] = "vantiro-report";
    root["version"] = 1;
    root["sections"] = std::move(sections);
    return root;
}

// `count` controls made by `control`, in bands of at most 500 (the most one band holds).
Json::Value bandsOf(int64_t count, const std::function<Json::Value(int64_t)>& control)
{
    Json::Value sections(Json::arrayValue);
    for (int64_t i = 0; i < count; ++i) {
        if (i % 500 == 0) {
            Json::Value band(Json::objectValue);
            band["controls"] = Json::Value(Json::arrayValue);
            sections.append(band);
        }
        sections[sections.size() - 1]["controls"].append(control(i));
    }
    return sections;
}

Json::Value line(int64_t /*index*/)
{
    Json::Value value(Json::objectValue);
    value["type"] = "line";
    return value;
}

Json::Value grid(int rows, int columns)
{
    Json::Value value(Json::objectValue);
    value["type"] = "freeGrid";
    value["rows"] = Json::Value(Json::arrayValue);
    value["columns"] = Json::Value(Json::arrayValue);
    for (int r = 0; r < rows; ++r) {
        value["rows"].append(0.5);
    }
    for (int c = 0; c < columns; ++c) {
        value["columns"].append(1);
    }
    return value;
}

Json::Value chart(int series, int categories)
{
    Json::Value value(Json::objectValue);
    value["type"] = "chart";
    value["width"] = 17;
    value["height"] = 9;
    value["categories"] = Json::Value(Json::arrayValue);
    for (int c = 0; c < categories; ++c) {
        value["categories"].append("c");
    }
    value["series"] = Json::Value(Json::arrayValue);
    for (int s = 0; s < series; ++s) {
        Json::Value one(Json::objectValue);
        one["values"] = Json::Value(Json::arrayValue);
        for (int c = 0; c < categories; ++c) {
            one["values"].append(c);
        }
        value["series"].append(one);
    }
    return value;
}

Json::Value subReport(Json::Value report = Json::Value(Json::objectValue))
{
    Json::Value value(Json::objectValue);
    value["type"] = "subReport";
    value["report"] = std::move(report);
    return value;
}

// A sub-report with `depth` levels of sub-reports below it.
Json::Value nested(int depth)
{
    Json::Value report(Json::objectValue);
    if (depth > 0) {
        report["sections"] = bandsOf(1, [depth](int64_t) { return nested(depth - 1); });
    }
    return subReport(report);
}

// A report body of `sections` empty bands and `parameters` parameters.
Json::Value body(int sections, int parameters)
{
    Json::Value report(Json::objectValue);
    report["sections"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < sections; ++i) {
        report["sections"].append(Json::Value(Json::objectValue));
    }
    report["parameters"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < parameters; ++i) {
        Json::Value parameter(Json::objectValue);
        parameter["name"] = "p" + std::to_string(i);
        report["parameters"].append(parameter);
    }
    return report;
}

// A template of bands `length` centimetres long in all, on A4 with the engine's margins.
Json::Value pagesLong(double length)
{
    Json::Value sections(Json::arrayValue);
    for (double left = length; left > 0; left -= 500) {
        Json::Value band(Json::objectValue);
        band["height"] = std::min(left, 500.0);
        sections.append(band);
    }
    return templateOf(sections);
}

struct EdgeCase
{
    const char* measure;
    // The template at the limit of its measure, and one just past it.
    std::function<std::string()> atLimit;
    std::function<std::string()> pastLimit;
    // What the refusal names.
    const char* reason;
};

std::string readProgramTemplate(const char* name)
{
    return ReadFileBytes(std::filesystem::path(VANTIRO_TEMPLATE_DIR) / name);
}

} // namespace

// Each measure of the budget: a template that reaches its limit is read, one that passes it is refused, with the
// measure named and nothing of it kept.
TEST(ReportBudgetTest, ATemplateAtEachLimitIsReadAndOnePastItIsRefused)
{
    const auto withSubReports = [](int64_t count) {
        return compact(templateOf(bandsOf(count, [](int64_t) { return subReport(); })));
    };
    const auto withText = [](int64_t units) {
        // The report's font name "宋体" counts twice: for the report and for the box.
        Json::Value box(Json::objectValue);
        box["type"] = "staticBox";
        box["text"] = std::string(static_cast<size_t>(units - 4), 'x');
        return compact(templateOf(bandsOf(1, [&box](int64_t) { return box; })));
    };
    // Sub-reports of `sections` bands and `parameters` parameters each, and the top report's own parameters.
    const auto withBodies = [](int subReports, int sections, int parameters, int ownParameters = 0) {
        Json::Value root =
            templateOf(bandsOf(subReports, [&](int64_t) { return subReport(body(sections, parameters)); }));
        root["parameters"] = body(0, ownParameters)["parameters"];
        return compact(root);
    };
    const auto withFooter = [](int64_t controls, double bandsLength) {
        Json::Value root = pagesLong(bandsLength);
        Json::Value footer = bandsOf(controls, line)[0];
        footer["kind"] = "pageFooter";
        footer["height"] = 0;
        root["sections"].append(footer);
        return compact(root);
    };
    const double a4Bands = 29.7 - 1.5 - 1.5;
    const std::vector<EdgeCase> cases = {
        {"controls",
         [] { return compact(templateOf(bandsOf(B::kMostControls, line))); },
         [] { return compact(templateOf(bandsOf(B::kMostControls + 1, line))); },
         "more controls"},
        {"cells, a row and a column counted with them (25 x 40)",
         [] { return compact(templateOf(bandsOf(1, [](int64_t) { return grid(24, 39); }))); },
         [] { return compact(templateOf(bandsOf(1, [](int64_t) { return grid(25, 39); }))); },
         "more free-grid cells"},
        {"chart values (a chart of the largest size, and one value more)",
         [] { return compact(templateOf(bandsOf(1, [](int64_t) { return chart(16, 400); }))); },
         [] {
             return compact(templateOf(bandsOf(2, [](int64_t i) { return i == 0 ? chart(16, 400) : chart(1, 1); })));
         },
         "more chart values"},
        {"sub-reports",
         [&] { return withSubReports(B::kMostSubReports); },
         [&] { return withSubReports(B::kMostSubReports + 1); },
         "more sub-reports"},
        {"sub-report depth",
         [] { return compact(templateOf(bandsOf(1, [](int64_t) { return nested(B::kMostSubReportDepth - 1); }))); },
         [] { return compact(templateOf(bandsOf(1, [](int64_t) { return nested(B::kMostSubReportDepth); }))); },
         "more sub-report depth"},
        {"bands (1 + 2 x 100 + 99, and one more)",
         [&] {
             Json::Value root = templateOf(bandsOf(2, [](int64_t) { return subReport(body(100, 0)); }));
             for (int i = 0; i < 99; ++i) {
                 root["sections"].append(Json::Value(Json::objectValue));
             }
             return compact(root);
         },
         [&] { return withBodies(3, 100, 0); },
         "more bands"},
        {"parameters",
         [&] { return withBodies(2, 0, 200); },
         [&] { return withBodies(2, 0, 200, 1); },
         "more parameters"},
        {"text",
         [&] { return withText(B::kMostTextUnits); },
         [&] { return withText(B::kMostTextUnits + 1); },
         "more text"},
        {"pages",
         [&] { return compact(pagesLong(B::kMostPages * a4Bands)); },
         [&] { return compact(pagesLong(B::kMostPages * a4Bands + 0.1)); },
         "more pages"},
        {"page footer controls, drawn on each of 20 pages",
         [&] { return withFooter(B::kMostControls / 20, 20 * a4Bands); },
         [&] { return withFooter(B::kMostControls / 20 + 1, 20 * a4Bands); },
         "more controls"},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.measure);
        ReportObject report;
        std::string error;
        EXPECT_TRUE(report.LoadFromText(c.atLimit(), &error)) << error;
        EXPECT_EQ(report.LoadedCost().Exceeded(), nullptr);
        EXPECT_FALSE(report.LoadFromText(c.pastLimit(), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(report.Sections.empty());
        EXPECT_TRUE(report.Parameters.empty());
        EXPECT_EQ(report.LoadedCost(), ReportBudget{});
    }
}

// What the JSON text holds is counted before it is parsed: a text of too many values, too many bytes in its
// strings or too many bytes is refused as it stands, whatever it would describe.
TEST(ReportBudgetTest, TooMuchJsonIsRefusedBeforeItIsParsed)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    std::string values = R"({"format":"vantiro-report","version":1,"title":[)";
    for (int64_t i = 0; i < B::kMostJsonValues; ++i) {
        values += "0,";
    }
    values += "0]}";
    const std::string strings = R"({"format":"vantiro-report","version":1,"title":")"
                                + std::string(static_cast<size_t>(B::kMostJsonStringBytes), 'x') + R"("})";
    const std::string bytes =
        R"({"format":"vantiro-report","version":1})" + std::string(ReportObject::kMostTemplateBytes, ' ');
    for (const Case& c : {Case{"values", values}, Case{"string bytes", strings}, Case{"bytes", bytes}}) {
        SCOPED_TRACE(c.name);
        ReportObject report;
        std::string error;
        EXPECT_FALSE(report.LoadFromText(c.text, &error));
        EXPECT_TRUE(error.find("more JSON") != std::string::npos || error.find("larger") != std::string::npos) << error;
    }
}

// The program's own sheets are far below the budget: no measure reaches a tenth of its limit.
TEST(ReportBudgetTest, TheProgramsTemplatesUseATenthOfEveryLimitAtMost)
{
    for (const char* name : {"medical_record.grf", "prescription.grf", "bill.grf"}) {
        SCOPED_TRACE(name);
        const std::string text = readProgramTemplate(name);
        ASSERT_FALSE(text.empty());
        EXPECT_LE(text.size() * 10, ReportObject::kMostTemplateBytes);
        ReportObject report;
        std::string error;
        ASSERT_TRUE(report.LoadFromText(text, &error)) << error;
        const ReportBudget& used = report.LoadedCost();
        EXPECT_LE(used.controls * 10, B::kMostControls);
        EXPECT_LE(used.cells * 10, B::kMostCells);
        EXPECT_LE(used.chartValues * 10, B::kMostChartValues);
        EXPECT_LE(used.subReports * 10, B::kMostSubReports);
        EXPECT_LE(used.subReportDepth, 0);
        EXPECT_LE(used.bands * 10, B::kMostBands);
        EXPECT_LE(used.parameters * 10, B::kMostParameters);
        EXPECT_LE(used.textUnits * 10, B::kMostTextUnits);
        EXPECT_EQ(used.pages, 1);
    }
}

// A report at every limit at once, with every member written out, is saved as a template that is read back the
// same: the designer never writes a design that the engine would refuse.
TEST(ReportBudgetTest, AReportAtEveryLimitIsSavedAsATemplateThatReadsBack)
{
    Json::Value root = templateOf(Json::Value(Json::arrayValue));
    root["title"] = "满";
    Json::Value& sections = root["sections"];
    // Two bodies of sub-reports with their bands and parameters, a chart and a grid at their limits, and boxes
    // with every member set for the rest of the controls.
    Json::Value full(Json::objectValue);
    full["type"] = "staticBox";
    full["name"] = "框";
    full["left"] = 1.25;
    full["top"] = 0.5;
    full["width"] = 3.75;
    full["height"] = 0.5;
    full["backColor"] = 255;
    full["border"]["sides"] = 15;
    full["border"]["pen"]["color"] = 1;
    full["border"]["innerPen"]["width"] = 2;
    full["font"]["name"] = "微软雅黑";
    full["font"]["point"] = 10.5;
    for (const char* flag : {"bold", "italic", "underline", "strikeOut"}) {
        full["font"][flag] = true;
    }
    full["textAlign"] = 34;
    full["wordWrap"] = true;
    full["lineSpacing"] = 10;
    full["text"] = "以下为空白区";
    full["canGrow"] = true;
    full["shrinkFontToFit"] = true;
    Json::Value cells = grid(24, 39);
    cells["cells"] = Json::Value(Json::arrayValue);
    for (int r = 1; r <= 24; ++r) {
        for (int c = 1; c <= 39; ++c) {
            Json::Value cell(Json::objectValue);
            cell["row"] = r;
            cell["column"] = c;
            cell["text"] = "x";
            cell["font"]["name"] = "宋体";
            cell["font"]["bold"] = true;
            cell["textAlign"] = 17;
            cell["border"]["sides"] = 15;
            cells["cells"].append(cell);
        }
    }
    int64_t controls = 0;
    const auto add = [&](Json::Value control) {
        if (controls % 500 == 0) {
            Json::Value band(Json::objectValue);
            band["name"] = "区";
            band["controls"] = Json::Value(Json::arrayValue);
            sections.append(band);
        }
        sections[sections.size() - 1]["controls"].append(std::move(control));
        ++controls;
    };
    add(subReport(body(100, 200)));
    add(subReport(body(100, 200)));
    add(chart(16, 400));
    add(cells);
    // The deepest sub-report is as many controls as it is deep.
    while (controls < B::kMostControls - B::kMostSubReportDepth) {
        add(full);
    }
    add(nested(B::kMostSubReportDepth - 1));

    ReportObject report;
    std::string error;
    ASSERT_TRUE(report.LoadFromText(compact(root), &error)) << error;
    const ReportBudget& used = report.LoadedCost();
    EXPECT_EQ(used.controls, B::kMostControls);
    EXPECT_EQ(used.chartValues, B::kMostChartValues);
    EXPECT_EQ(used.subReportDepth, B::kMostSubReportDepth);
    EXPECT_EQ(used.parameters, B::kMostParameters);
    EXPECT_GE(used.cells * 10, B::kMostCells * 9);
    EXPECT_GE(used.bands * 10, B::kMostBands * 6);

    const std::string written = report.SaveToText();
    EXPECT_LE(written.size(), ReportObject::kMostTemplateBytes);
    std::printf("  a report at every limit is written in %zu bytes\n", written.size());
    ReportObject again;
    ASSERT_TRUE(again.LoadFromText(written, &error)) << error;
    EXPECT_EQ(again.LoadedCost(), used);
    EXPECT_EQ(again.SaveToText(), written);
}

// A free-grid cell given twice is read as its later entry, whole: the report reads as the template that lists the
// later entry only, at the same cost, and is written with the cell once.
TEST(ReportBudgetTest, ACellGivenTwiceIsReadAsItsLaterEntryAndCountedOnce)
{
    struct Case
    {
        const char* name;
        const char* earlier;
        const char* later;
    };
    const Case cases[] = {
        {"a text and a font of its own, then a text",
         R"("text": "当归", "font": {"name": "微软雅黑"})",
         R"("text": "x")"},
        {"a text, then a border", R"("text": "当归")", R"("border": {"sides": 15})"},
        {"a text, then nothing", R"("text": "当归", "textAlign": 17)", ""},
        {"the same twice", R"("text": "当归")", R"("text": "当归")"},
    };
    const auto gridOf = [](const std::vector<std::string>& cells) {
        std::string text = R"({"format": "vantiro-report", "version": 1, "sections": [{"controls": [)"
                           R"({"type": "freeGrid", "width": 4, "rows": [0.5, 0.5], "columns": [2, 2], "cells": [)";
        for (size_t i = 0; i < cells.size(); ++i) {
            text += (i ? ", " : "") + cells[i];
        }
        return text + "]}]}]}";
    };
    const auto cell = [](int row, int column, const char* members) {
        const std::string place = R"({"row": )" + std::to_string(row) + R"(, "column": )" + std::to_string(column);
        return place + (*members ? ", " : "") + members + "}";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportObject twice;
        ReportObject once;
        std::string error;
        ASSERT_TRUE(twice.LoadFromText(
            gridOf({cell(2, 2, c.earlier), cell(1, 1, "\"text\": \"甘草\""), cell(2, 2, c.later)}), &error))
            << error;
        ASSERT_TRUE(once.LoadFromText(gridOf({cell(1, 1, "\"text\": \"甘草\""), cell(2, 2, c.later)}), &error))
            << error;
        EXPECT_EQ(twice.LoadedCost(), once.LoadedCost());
        const std::string written = twice.SaveToText();
        EXPECT_EQ(written, once.SaveToText());
        ReportObject again;
        ASSERT_TRUE(again.LoadFromText(written, &error)) << error;
        EXPECT_EQ(again.LoadedCost(), twice.LoadedCost());
        EXPECT_EQ(again.SaveToText(), written);
    }
}

// The kept fuzz input that found it: the report at every limit with one cell given twice reads back from what
// it is saved as at the same cost, and saves the same again.
TEST(ReportBudgetTest, TheEveryLimitReportWithACellGivenTwiceReadsBackAtTheSameCost)
{
    const std::string kept =
        ReadFileBytes(std::filesystem::path(VANTIRO_REPORT_CORPUS) / "template-cell-given-twice.bin");
    ASSERT_FALSE(kept.empty());
    ReportObject report;
    std::string error;
    // The first byte chose the template reader.
    ASSERT_TRUE(report.LoadFromText(kept.substr(1), &error)) << error;
    const ReportFreeGridCell* twice = nullptr;
    for (ReportControl* control = report.FindFirstControl(); control; control = report.FindNextControl()) {
        if (const ReportFreeGrid* grid = control->AsFreeGrid()) {
            twice = grid->FindCell(13, 3);
        }
    }
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->Text, Text("x"));

    const std::string written = report.SaveToText();
    ReportObject again;
    ASSERT_TRUE(again.LoadFromText(written, &error)) << error;
    EXPECT_EQ(again.LoadedCost(), report.LoadedCost());
    EXPECT_EQ(again.LoadedCost().textUnits, report.LoadedCost().textUnits);
    EXPECT_EQ(again.SaveToText(), written);
}
