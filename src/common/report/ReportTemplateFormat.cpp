// The template file format: UTF-8 JSON, strict data. Every member is known and typed; an unknown member, a
// wrong type, a number out of range or a reference to an undeclared parameter refuses the whole template. The
// only computed texts are the engine's system variables (the print time), each in one fixed format.

#include "common/JsonReader.h"
#include "common/report/ReportObject.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <json/value.h>
#include <json/writer.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>

namespace {

constexpr const char* kFormatName = "vantiro-report";
constexpr int kFormatVersion = 1;
constexpr double kMaxLength = 500.0; // centimetres
constexpr Json::ArrayIndex kMaxParameters = 200;
constexpr Json::ArrayIndex kMaxSections = 100;

const std::set<std::string_view>& systemVariables()
{
    static const std::set<std::string_view> names = {"PrintDateTime", "PrintDate"};
    return names;
}

class TemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(const std::string& where, const std::string& what)
{
    throw TemplateError(where + ": " + what);
}

void onlyMembers(const Json::Value& object, const std::string& where, std::initializer_list<std::string_view> known)
{
    if (!object.isObject()) {
        refuse(where, "not an object");
    }
    for (const std::string& name : object.getMemberNames()) {
        bool found = false;
        for (std::string_view k : known) {
            found = found || k == name;
        }
        if (!found) {
            refuse(where, "unknown member \"" + name + "\"");
        }
    }
}

// The members every control may have, besides those of its type.
constexpr std::string_view kControlMembers[] = {
    "type", "name", "left", "top", "width", "height", "backColor", "border"};
// And those of a control that shows text.
constexpr std::string_view kTextMembers[] = {"font", "textAlign", "wordWrap", "lineSpacing"};

void onlyControlMembers(const Json::Value& value,
                        const std::string& where,
                        bool withText,
                        std::initializer_list<std::string_view> own)
{
    for (const std::string& name : value.getMemberNames()) {
        const auto in = [&name](const auto& names) {
            return std::find(std::begin(names), std::end(names), name) != std::end(names);
        };
        if (!in(kControlMembers) && !(withText && in(kTextMembers)) && !in(own)) {
            refuse(where, "unknown member \"" + name + "\"");
        }
    }
}

double
number(const Json::Value& object, const char* key, double fallback, double low, double high, const std::string& where)
{
    if (!object.isMember(key)) {
        return fallback;
    }
    const Json::Value& value = object[key];
    if (!value.isNumeric() || !std::isfinite(value.asDouble()) || value.asDouble() < low || value.asDouble() > high) {
        refuse(where, std::string("\"") + key + "\" is not a number in range");
    }
    return value.asDouble();
}

int64_t integer(
    const Json::Value& object, const char* key, int64_t fallback, int64_t low, int64_t high, const std::string& where)
{
    if (!object.isMember(key)) {
        return fallback;
    }
    const Json::Value& value = object[key];
    if (!value.isIntegral() || value.asInt64() < low || value.asInt64() > high) {
        refuse(where, std::string("\"") + key + "\" is not an integer in range");
    }
    return value.asInt64();
}

bool boolean(const Json::Value& object, const char* key, bool fallback, const std::string& where)
{
    if (!object.isMember(key)) {
        return fallback;
    }
    if (!object[key].isBool()) {
        refuse(where, std::string("\"") + key + "\" is not true or false");
    }
    return object[key].asBool();
}

Text text(const Json::Value& object, const char* key, const Text& fallback, const std::string& where)
{
    if (!object.isMember(key)) {
        return fallback;
    }
    if (!object[key].isString() || object[key].asString().size() > 64 * 1024) {
        refuse(where, std::string("\"") + key + "\" is not a text");
    }
    return Text::FromUtf8(object[key].asString());
}

ReportPen readPen(const Json::Value& object, const char* key, const ReportPen& fallback, const std::string& where)
{
    if (!object.isMember(key)) {
        return fallback;
    }
    const std::string at = where + "." + key;
    onlyMembers(object[key], at, {"color", "width"});
    ReportPen pen = fallback;
    pen.Color = static_cast<uint32_t>(integer(object[key], "color", pen.Color, 0, 0xFFFFFF, at));
    pen.Width = number(object[key], "width", pen.Width, 0, 20, at);
    return pen;
}

ReportFont readFont(const Json::Value& object, const ReportFont& fallback, const std::string& where)
{
    if (!object.isMember("font")) {
        return fallback;
    }
    const std::string at = where + ".font";
    const Json::Value& value = object["font"];
    onlyMembers(value, at, {"name", "point", "bold", "italic", "underline", "strikeOut"});
    ReportFont font = fallback;
    font.Name = text(value, "name", font.Name, at);
    font.Point = number(value, "point", font.Point, 1, 200, at);
    font.Bold = boolean(value, "bold", font.Bold, at);
    font.Italic = boolean(value, "italic", font.Italic, at);
    font.Underline = boolean(value, "underline", font.Underline, at);
    font.StrikeOut = boolean(value, "strikeOut", font.StrikeOut, at);
    return font;
}

ReportBorder readBorder(const Json::Value& object, const ReportBorder& fallback, const std::string& where)
{
    if (!object.isMember("border")) {
        return fallback;
    }
    const std::string at = where + ".border";
    onlyMembers(object["border"], at, {"sides", "pen", "innerPen"});
    ReportBorder border = fallback;
    border.Styles = static_cast<int32_t>(integer(object["border"], "sides", 0, 0, 15, at));
    border.Pen = readPen(object["border"], "pen", border.Pen, at);
    border.InnerPen = readPen(object["border"], "innerPen", border.InnerPen, at);
    return border;
}

const Json::Value& list(const Json::Value& object, const char* key, Json::ArrayIndex most, const std::string& where)
{
    static const Json::Value empty(Json::arrayValue);
    if (!object.isMember(key)) {
        return empty;
    }
    if (!object[key].isArray() || object[key].size() > most) {
        refuse(where, std::string("\"") + key + "\" is not a list within its bound");
    }
    return object[key];
}

std::string item(const std::string& where, const char* key, Json::ArrayIndex index)
{
    return where + "." + key + "[" + std::to_string(index) + "]";
}

bool validAlign(int64_t align)
{
    const int64_t horizontal = align % 16;
    const int64_t vertical = align - horizontal;
    return (horizontal == 1 || horizontal == 2 || horizontal == 4)
           && (vertical == 16 || vertical == 32 || vertical == 64);
}

ReportTextFormat readTextFormat(const Json::Value& value, const ReportTextFormat& fallback, const std::string& at)
{
    ReportTextFormat format = fallback;
    const int64_t align = integer(value, "textAlign", format.TextAlign, 0, 255, at);
    if (!validAlign(align)) {
        refuse(at, "\"textAlign\" is not an alignment");
    }
    format.TextAlign = static_cast<int32_t>(align);
    format.WordWrap = boolean(value, "wordWrap", format.WordWrap, at);
    format.LineSpacing = number(value, "lineSpacing", format.LineSpacing, 0, 100, at);
    return format;
}

void readCommon(const Json::Value& value, ReportControl& control, const std::string& at)
{
    control.Name = text(value, "name", {}, at);
    control.Left = number(value, "left", 0, -kMaxLength, kMaxLength, at);
    control.Top = number(value, "top", 0, -kMaxLength, kMaxLength, at);
    control.Width = number(value, "width", 0, 0, kMaxLength, at);
    control.Height = number(value, "height", 0, 0, kMaxLength, at);
    control.BackColor = integer(value, "backColor", -1, -1, 0xFFFFFF, at);
    control.Font = readFont(value, control.Font, at);
    control.TextFormat = readTextFormat(value, ReportTextFormat{}, at);
    control.Border = readBorder(value, control.Border, at);
}

void readReportBody(const Json::Value& root,
                    ReportObject& report,
                    const std::string& at,
                    std::initializer_list<std::string_view> members);

ReportChartAxis
readAxis(const Json::Value& object, const char* key, const ReportChartAxis& fallback, const std::string& where)
{
    if (!object.isMember(key)) {
        return fallback;
    }
    const std::string at = where + "." + key;
    onlyMembers(object[key], at, {"title", "visible", "pen"});
    ReportChartAxis axis = fallback;
    axis.Title = text(object[key], "title", axis.Title, at);
    axis.Visible = boolean(object[key], "visible", axis.Visible, at);
    axis.LinePen = readPen(object[key], "pen", axis.LinePen, at);
    return axis;
}

void readChart(const Json::Value& value, ReportChart& chart, const std::string& at)
{
    constexpr double kMaxValue = 1e12;
    chart.Title = text(value, "title", {}, at);
    const Json::Value& categories = list(value, "categories", ReportChart::kMaxCategories, at);
    for (Json::ArrayIndex i = 0; i < categories.size(); ++i) {
        if (!categories[i].isString() || categories[i].asString().size() > 1024) {
            refuse(item(at, "categories", i), "not a text");
        }
        chart.Categories.push_back(Text::FromUtf8(categories[i].asString()));
    }
    chart.XAxis = readAxis(value, "xAxis", chart.XAxis, at);
    chart.YAxis = readAxis(value, "yAxis", chart.YAxis, at);
    chart.Y2Axis = readAxis(value, "y2Axis", chart.Y2Axis, at);
    const Json::Value& series = list(value, "series", ReportChartSeriesList::kMaxSeries, at);
    for (Json::ArrayIndex i = 0; i < series.size(); ++i) {
        const std::string seriesAt = item(at, "series", i);
        const Json::Value& one = series[i];
        onlyMembers(one, seriesAt, {"name", "kind", "y2Axis", "fillColor", "borderPen", "markerPen", "values"});
        ReportChartSeries& added = *chart.Series.Add();
        added.Name = text(one, "name", {}, seriesAt);
        const std::string kind = text(one, "kind", "bar", seriesAt).ToUtf8();
        if (kind != "bar" && kind != "line") {
            refuse(seriesAt, "unknown series kind \"" + kind + "\"");
        }
        added.SeriesType = kind == "line" ? ReportChartSeries::Kind::Line : ReportChartSeries::Kind::Bar;
        added.OnY2Axis = boolean(one, "y2Axis", false, seriesAt);
        added.FillColor = static_cast<uint32_t>(integer(one, "fillColor", added.FillColor, 0, 0xFFFFFF, seriesAt));
        added.BorderPen = readPen(one, "borderPen", added.BorderPen, seriesAt);
        added.MarkerPen = readPen(one, "markerPen", added.MarkerPen, seriesAt);
        const Json::Value& values =
            list(one, "values", static_cast<Json::ArrayIndex>(chart.Categories.size()), seriesAt);
        for (Json::ArrayIndex v = 0; v < values.size(); ++v) {
            if (!values[v].isNumeric() || !std::isfinite(values[v].asDouble())
                || std::abs(values[v].asDouble()) > kMaxValue) {
                refuse(item(seriesAt, "values", v), "not a number in range");
            }
            added.Values.push_back(values[v].asDouble());
        }
    }
}

void readFreeGrid(const Json::Value& value, ReportFreeGrid& grid, const std::string& at)
{
    grid.ColLinePen = readPen(value, "colLinePen", grid.ColLinePen, at);
    grid.RowLinePen = readPen(value, "rowLinePen", grid.RowLinePen, at);
    const Json::Value& columns = list(value, "columns", ReportFreeGrid::kMaxColumns, at);
    const Json::Value& rows = list(value, "rows", ReportFreeGrid::kMaxRows, at);
    grid.SetColumnCount(static_cast<int32_t>(columns.size()));
    grid.SetRowCount(static_cast<int32_t>(rows.size()));
    for (Json::ArrayIndex i = 0; i < columns.size(); ++i) {
        if (!columns[i].isNumeric() || columns[i].asDouble() < 0 || columns[i].asDouble() > kMaxLength) {
            refuse(item(at, "columns", i), "not a width in range");
        }
        grid.ColumnAt(static_cast<int32_t>(i) + 1).Width = columns[i].asDouble();
    }
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        if (!rows[i].isNumeric() || rows[i].asDouble() < 0 || rows[i].asDouble() > kMaxLength) {
            refuse(item(at, "rows", i), "not a height in range");
        }
        grid.RowAt(static_cast<int32_t>(i) + 1).Height = rows[i].asDouble();
    }
    const Json::Value& cells =
        list(value,
             "cells",
             static_cast<Json::ArrayIndex>(grid.RowCount()) * static_cast<Json::ArrayIndex>(grid.ColumnCount()),
             at);
    for (Json::ArrayIndex i = 0; i < cells.size(); ++i) {
        const std::string cellAt = item(at, "cells", i);
        onlyMembers(
            cells[i], cellAt, {"row", "column", "text", "font", "textAlign", "wordWrap", "lineSpacing", "border"});
        const auto row = static_cast<int32_t>(integer(cells[i], "row", 0, 1, grid.RowCount(), cellAt));
        const auto column = static_cast<int32_t>(integer(cells[i], "column", 0, 1, grid.ColumnCount(), cellAt));
        if (!cells[i].isMember("row") || !cells[i].isMember("column")) {
            refuse(cellAt, "a cell needs its \"row\" and \"column\"");
        }
        ReportFreeGridCell& cell = grid.CellAt(row, column);
        cell.Text = text(cells[i], "text", {}, cellAt);
        cell.Font = readFont(cells[i], cell.Font, cellAt);
        cell.TextFormat = readTextFormat(cells[i], cell.TextFormat, cellAt);
        cell.Border = readBorder(cells[i], cell.Border, cellAt);
    }
}

void readControl(const Json::Value& value, ReportSection& section, const ReportObject& report, const std::string& at)
{
    if (!value.isObject() || !value["type"].isString()) {
        refuse(at, "a control needs a \"type\"");
    }
    const std::string type = value["type"].asString();
    if (type == "staticBox") {
        onlyControlMembers(value, at, true, {"text", "parameter", "systemVariable", "canGrow", "shrinkFontToFit"});
        auto* box = section.Controls.Add(ReportControl::StaticBox)->AsStaticBox();
        readCommon(value, *box, at);
        box->Text = text(value, "text", {}, at);
        box->Parameter = text(value, "parameter", {}, at);
        box->SystemVariable = text(value, "systemVariable", {}, at);
        box->CanGrow = boolean(value, "canGrow", false, at);
        box->ShrinkFontToFit = boolean(value, "shrinkFontToFit", false, at);
        if (!box->Parameter.IsEmpty() && !report.ParameterByName(box->Parameter)) {
            refuse(at, "bound to an undeclared parameter");
        }
        if (!box->SystemVariable.IsEmpty() && !systemVariables().count(box->SystemVariable.ToUtf8())) {
            refuse(at, "unknown system variable");
        }
        if (!box->Parameter.IsEmpty() && !box->SystemVariable.IsEmpty()) {
            refuse(at, "both a parameter and a system variable");
        }
    } else if (type == "line" || type == "shapeBox") {
        onlyControlMembers(value, at, false, {"pen"});
        ReportControl* control = section.Controls.Add(type == "line" ? ReportControl::Line : ReportControl::ShapeBox);
        readCommon(value, *control, at);
        ReportPen& pen = control->AsLine() ? control->AsLine()->LinePen : control->AsShapeBox()->LinePen;
        pen = readPen(value, "pen", pen, at);
    } else if (type == "chart") {
        onlyControlMembers(value, at, false, {"font", "title", "categories", "xAxis", "yAxis", "y2Axis", "series"});
        ReportChart& chart = *section.Controls.Add(ReportControl::Chart)->AsChart();
        readCommon(value, chart, at);
        readChart(value, chart, at);
    } else if (type == "freeGrid") {
        onlyControlMembers(value, at, true, {"colLinePen", "rowLinePen", "columns", "rows", "cells"});
        ReportFreeGrid& grid = *section.Controls.Add(ReportControl::FreeGrid)->AsFreeGrid();
        readCommon(value, grid, at);
        readFreeGrid(value, grid, at);
    } else if (type == "subReport") {
        onlyControlMembers(value, at, false, {"report"});
        ReportSubReport& sub = *section.Controls.Add(ReportControl::SubReport)->AsSubReport();
        readCommon(value, sub, at);
        if (value.isMember("report")) {
            readReportBody(value["report"], sub.Report(), at + ".report", {"title", "font", "parameters", "sections"});
        }
    } else {
        refuse(at, "unknown control type \"" + type + "\"");
    }
}

void readSection(const Json::Value& value, ReportObject& report, const std::string& at)
{
    onlyMembers(value, at, {"kind", "name", "height", "canGrow", "newPageBefore", "newPageAfter", "controls"});
    auto section = std::make_unique<ReportSection>(&report);
    const std::string kind = text(value, "kind", "reportHeader", at).ToUtf8();
    if (kind == "pageHeader") {
        section->SectionKind = ReportSection::Kind::PageHeader;
    } else if (kind == "pageFooter") {
        section->SectionKind = ReportSection::Kind::PageFooter;
    } else if (kind != "reportHeader") {
        refuse(at, "unknown section kind \"" + kind + "\"");
    }
    section->Name = text(value, "name", {}, at);
    section->Height = number(value, "height", 1.0, 0, kMaxLength, at);
    section->CanGrow = boolean(value, "canGrow", true, at);
    section->NewPageBefore = boolean(value, "newPageBefore", false, at);
    section->NewPageAfter = boolean(value, "newPageAfter", false, at);
    if (value.isMember("controls")) {
        const Json::Value& controls = value["controls"];
        if (!controls.isArray() || controls.size() > ReportControls::kMaxControls) {
            refuse(at, "\"controls\" is not a list of controls");
        }
        for (Json::ArrayIndex i = 0; i < controls.size(); ++i) {
            readControl(controls[i], *section, report, at + ".controls[" + std::to_string(i) + "]");
        }
    }
    report.Sections.push_back(std::move(section));
}

void readReportBody(const Json::Value& root,
                    ReportObject& report,
                    const std::string& at,
                    std::initializer_list<std::string_view> members)
{
    onlyMembers(root, at, members);
    report.Title = text(root, "title", {}, at);
    report.Font = readFont(root, report.Font, at);
    if (root.isMember("parameters")) {
        const Json::Value& parameters = root["parameters"];
        if (!parameters.isArray() || parameters.size() > kMaxParameters) {
            refuse(at + ".parameters", "not a list of parameters");
        }
        for (Json::ArrayIndex i = 0; i < parameters.size(); ++i) {
            const std::string parameterAt = item(at, "parameters", i);
            onlyMembers(parameters[i], parameterAt, {"name", "default"});
            ReportParameter parameter;
            parameter.Name = text(parameters[i], "name", {}, parameterAt);
            parameter.AsString = text(parameters[i], "default", {}, parameterAt);
            if (parameter.Name.IsEmpty() || report.ParameterByName(parameter.Name)) {
                refuse(parameterAt, "a parameter needs a name of its own");
            }
            report.Parameters.push_back(parameter);
        }
    }
    if (root.isMember("sections")) {
        const Json::Value& sections = root["sections"];
        if (!sections.isArray() || sections.size() > kMaxSections) {
            refuse(at + ".sections", "not a list of sections");
        }
        for (Json::ArrayIndex i = 0; i < sections.size(); ++i) {
            readSection(sections[i], report, item(at, "sections", i));
        }
    }
}

void readTemplate(const Json::Value& root, ReportObject& report)
{
    onlyMembers(root, "template", {"format", "version", "title", "page", "font", "parameters", "sections"});
    if (root["format"].asString() != kFormatName || !root["version"].isInt()
        || root["version"].asInt() != kFormatVersion) {
        refuse("template", "not a report template of this version");
    }
    if (root.isMember("page")) {
        const Json::Value& page = root["page"];
        onlyMembers(
            page,
            "page",
            {"paperWidth", "paperHeight", "landscape", "leftMargin", "topMargin", "rightMargin", "bottomMargin"});
        ReportPage& p = report.Page;
        p.PaperWidth = number(page, "paperWidth", p.PaperWidth, 5, 200, "page");
        p.PaperHeight = number(page, "paperHeight", p.PaperHeight, 5, 200, "page");
        p.Landscape = boolean(page, "landscape", p.Landscape, "page");
        p.LeftMargin = number(page, "leftMargin", p.LeftMargin, 0, 10, "page");
        p.TopMargin = number(page, "topMargin", p.TopMargin, 0, 10, "page");
        p.RightMargin = number(page, "rightMargin", p.RightMargin, 0, 10, "page");
        p.BottomMargin = number(page, "bottomMargin", p.BottomMargin, 0, 10, "page");
    }
    readReportBody(root, report, "template", {"format", "version", "title", "page", "font", "parameters", "sections"});
}

// --- writing ------------------------------------------------------------------------------------------------------

Json::Value penValue(const ReportPen& pen)
{
    Json::Value value(Json::objectValue);
    value["color"] = pen.Color;
    value["width"] = pen.Width;
    return value;
}

Json::Value fontValue(const ReportFont& font)
{
    Json::Value value(Json::objectValue);
    value["name"] = font.Name.ToUtf8();
    value["point"] = font.Point;
    for (auto [key, flag] : {std::pair{"bold", font.Bold},
                             std::pair{"italic", font.Italic},
                             std::pair{"underline", font.Underline},
                             std::pair{"strikeOut", font.StrikeOut}}) {
        if (flag) {
            value[key] = true;
        }
    }
    return value;
}

Json::Value borderValue(const ReportBorder& border)
{
    Json::Value value(Json::objectValue);
    value["sides"] = border.Styles;
    value["pen"] = penValue(border.Pen);
    value["innerPen"] = penValue(border.InnerPen);
    return value;
}

void putTextFormat(Json::Value& value, const ReportTextFormat& format)
{
    value["textAlign"] = format.TextAlign;
    if (format.WordWrap) {
        value["wordWrap"] = true;
    }
    if (format.LineSpacing > 0) {
        value["lineSpacing"] = format.LineSpacing;
    }
}

Json::Value axisValue(const ReportChartAxis& axis)
{
    Json::Value value(Json::objectValue);
    value["title"] = axis.Title.ToUtf8();
    value["visible"] = axis.Visible;
    value["pen"] = penValue(axis.LinePen);
    return value;
}

void putChart(Json::Value& value, const ReportChart& chart)
{
    value["type"] = "chart";
    value["font"] = fontValue(chart.Font);
    value["title"] = chart.Title.ToUtf8();
    value["categories"] = Json::Value(Json::arrayValue);
    for (const Text& category : chart.Categories) {
        value["categories"].append(category.ToUtf8());
    }
    value["xAxis"] = axisValue(chart.XAxis);
    value["yAxis"] = axisValue(chart.YAxis);
    value["y2Axis"] = axisValue(chart.Y2Axis);
    value["series"] = Json::Value(Json::arrayValue);
    for (int32_t i = 1; i <= chart.Series.Count(); ++i) {
        const ReportChartSeries& series = *chart.Series.Item(i);
        Json::Value one(Json::objectValue);
        one["name"] = series.Name.ToUtf8();
        one["kind"] = series.SeriesType == ReportChartSeries::Kind::Line ? "line" : "bar";
        one["y2Axis"] = series.OnY2Axis;
        one["fillColor"] = series.FillColor;
        one["borderPen"] = penValue(series.BorderPen);
        one["markerPen"] = penValue(series.MarkerPen);
        one["values"] = Json::Value(Json::arrayValue);
        for (const double v : series.Values) {
            one["values"].append(v);
        }
        value["series"].append(one);
    }
}

void putFreeGrid(Json::Value& value, const ReportFreeGrid& grid)
{
    value["type"] = "freeGrid";
    value["font"] = fontValue(grid.Font);
    putTextFormat(value, grid.TextFormat);
    value["colLinePen"] = penValue(grid.ColLinePen);
    value["rowLinePen"] = penValue(grid.RowLinePen);
    value["columns"] = Json::Value(Json::arrayValue);
    for (int32_t c = 1; c <= grid.ColumnCount(); ++c) {
        value["columns"].append(grid.ColumnAt(c).Width);
    }
    value["rows"] = Json::Value(Json::arrayValue);
    for (int32_t r = 1; r <= grid.RowCount(); ++r) {
        value["rows"].append(grid.RowAt(r).Height);
    }
    // Only the cells that differ from a new cell of the grid: a new cell is what a cell left out reads back as.
    value["cells"] = Json::Value(Json::arrayValue);
    for (int32_t r = 1; r <= grid.RowCount(); ++r) {
        for (int32_t c = 1; c <= grid.ColumnCount(); ++c) {
            const ReportFreeGridCell& cell = *grid.FindCell(r, c);
            if (grid.IsPlainCell(cell)) {
                continue;
            }
            Json::Value one(Json::objectValue);
            one["row"] = r;
            one["column"] = c;
            if (!cell.Text.IsEmpty()) {
                one["text"] = cell.Text.ToUtf8();
            }
            if (!(cell.Font == grid.Font)) {
                one["font"] = fontValue(cell.Font);
            }
            if (!(cell.TextFormat == grid.TextFormat)) {
                putTextFormat(one, cell.TextFormat);
            }
            if (!(cell.Border == ReportBorder{})) {
                one["border"] = borderValue(cell.Border);
            }
            value["cells"].append(one);
        }
    }
}

Json::Value reportBodyValue(const ReportObject& report);

Json::Value controlValue(ReportControl& control)
{
    Json::Value value(Json::objectValue);
    if (!control.Name.IsEmpty()) {
        value["name"] = control.Name.ToUtf8();
    }
    value["left"] = control.Left;
    value["top"] = control.Top;
    value["width"] = control.Width;
    value["height"] = control.Height;
    if (control.BackColor >= 0) {
        value["backColor"] = static_cast<Json::Int64>(control.BackColor);
    }
    if (control.Border.Styles != 0) {
        value["border"] = borderValue(control.Border);
    }
    if (const ReportChart* chart = control.AsChart()) {
        putChart(value, *chart);
        return value;
    }
    if (const ReportFreeGrid* grid = control.AsFreeGrid()) {
        putFreeGrid(value, *grid);
        return value;
    }
    if (const ReportSubReport* sub = control.AsSubReport()) {
        value["type"] = "subReport";
        value["report"] = reportBodyValue(sub->Report());
        return value;
    }
    if (ReportLine* line = control.AsLine()) {
        value["type"] = "line";
        value["pen"] = penValue(line->LinePen);
        return value;
    }
    if (ReportShapeBox* shape = control.AsShapeBox()) {
        value["type"] = "shapeBox";
        value["pen"] = penValue(shape->LinePen);
        return value;
    }
    ReportStaticBox* box = control.AsStaticBox();
    value["type"] = "staticBox";
    value["font"] = fontValue(control.Font);
    putTextFormat(value, control.TextFormat);
    if (!box->Text.IsEmpty()) {
        value["text"] = box->Text.ToUtf8();
    }
    if (!box->Parameter.IsEmpty()) {
        value["parameter"] = box->Parameter.ToUtf8();
    }
    if (!box->SystemVariable.IsEmpty()) {
        value["systemVariable"] = box->SystemVariable.ToUtf8();
    }
    if (box->CanGrow) {
        value["canGrow"] = true;
    }
    if (box->ShrinkFontToFit) {
        value["shrinkFontToFit"] = true;
    }
    return value;
}

Json::Value reportBodyValue(const ReportObject& report)
{
    Json::Value root(Json::objectValue);
    root["title"] = report.Title.ToUtf8();
    root["font"] = fontValue(report.Font);
    root["parameters"] = Json::Value(Json::arrayValue);
    for (const ReportParameter& parameter : report.Parameters) {
        Json::Value value(Json::objectValue);
        value["name"] = parameter.Name.ToUtf8();
        value["default"] = parameter.AsString.ToUtf8();
        root["parameters"].append(value);
    }
    root["sections"] = Json::Value(Json::arrayValue);
    for (const auto& section : report.Sections) {
        Json::Value value(Json::objectValue);
        value["kind"] = section->SectionKind == ReportSection::Kind::PageHeader   ? "pageHeader"
                        : section->SectionKind == ReportSection::Kind::PageFooter ? "pageFooter"
                                                                                  : "reportHeader";
        value["name"] = section->Name.ToUtf8();
        value["height"] = section->Height;
        value["canGrow"] = section->CanGrow;
        value["newPageBefore"] = section->NewPageBefore;
        value["newPageAfter"] = section->NewPageAfter;
        value["controls"] = Json::Value(Json::arrayValue);
        for (size_t i = 0; i < section->Controls.Count(); ++i) {
            value["controls"].append(controlValue(*section->Controls.Item(i)));
        }
        root["sections"].append(value);
    }
    return root;
}

} // namespace

bool ReportObject::LoadFromText(const std::string& utf8, std::string* error)
{
    Clear();
    std::string_view bytes = utf8;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    Json::Value root;
    try {
        if (JsonReader::Read(bytes, root, {.strict = true, .maxDepth = 64}) != JsonReader::Outcome::Read) {
            refuse("template", "not JSON");
        }
        readTemplate(root, *this);
    } catch (const std::exception& failure) {
        // A refused template leaves nothing half-read behind.
        Clear();
        if (error) {
            *error = failure.what();
        }
        return false;
    }
    return true;
}

std::string ReportObject::SaveToText() const
{
    Json::Value root = reportBodyValue(*this);
    root["format"] = kFormatName;
    root["version"] = kFormatVersion;
    Json::Value& page = root["page"];
    page["paperWidth"] = Page.PaperWidth;
    page["paperHeight"] = Page.PaperHeight;
    page["landscape"] = Page.Landscape;
    page["leftMargin"] = Page.LeftMargin;
    page["topMargin"] = Page.TopMargin;
    page["rightMargin"] = Page.RightMargin;
    page["bottomMargin"] = Page.BottomMargin;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root) + "\n";
}
