// Writing the template file: the design as UTF-8 JSON, indented, every member the reader knows. A free grid's
// cells are written only where they differ from a new cell of the grid.

#include "common/report/ReportTemplateFormat.h"

#include "common/report/ReportObject.h"

#include <json/value.h>
#include <json/writer.h>
#include <utility>

namespace {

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
    for (const auto& [place, cell] : grid.MadeCells()) {
        if (grid.IsPlainCell(cell)) {
            continue;
        }
        Json::Value one(Json::objectValue);
        one["row"] = place.first;
        one["column"] = place.second;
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

std::string ReportObject::SaveToText() const
{
    Json::Value root = reportBodyValue(*this);
    root["format"] = ReportTemplateFormat::kName;
    root["version"] = ReportTemplateFormat::kVersion;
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
