// Writing the template file: the design as UTF-8 JSON, indented, every member the reader knows. A free grid's
// cells are written only where they differ from a new cell of the grid.
//
// The text is written straight into one string as the design is walked, each part once: a template at every
// limit of the report's budget is written in a few milliseconds, with no tree of values built first.

#include "common/report/ReportTemplateFormat.h"

#include "common/report/ReportObject.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// JSON text written as it goes: each member and each item of a list on a line of its own, indented by two spaces a
// level; an empty object or list as {} or [].
class JsonText
{
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginList() { open('['); }
    void endList() { close(']'); }
    // A member's name (one of the format's own, which need no escapes); its value follows.
    void name(std::string_view key)
    {
        startItem();
        m_text += '"';
        m_text += key;
        m_text += "\": ";
        m_valueNext = true;
    }

    void number(double value)
    {
        startItem();
        // JSON has no NaN nor infinity: such a value is written as one that the reader refuses.
        if (std::isnan(value)) {
            m_text += "null";
            return;
        }
        if (std::isinf(value)) {
            m_text += value < 0 ? "-1e+9999" : "1e+9999";
            return;
        }
        // The fewest digits that read back as the same number. A large one takes an exponent, so that its digits
        // never make an integer past 64 bits; a whole one keeps a ".0", so that -0.0 stays itself.
        char digits[64];
        const std::to_chars_result written =
            std::fabs(value) >= 1e15
                ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific)
                : std::to_chars(digits, digits + sizeof digits, value);
        const std::string_view text(digits, static_cast<size_t>(written.ptr - digits));
        m_text += text;
        if (text.find_first_of(".e") == std::string_view::npos) {
            m_text += ".0";
        }
    }
    void integer(int64_t value)
    {
        startItem();
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        m_text.append(digits, written.ptr);
    }
    void boolean(bool value)
    {
        startItem();
        m_text += value ? "true" : "false";
    }
    void text(std::string_view utf8)
    {
        startItem();
        quoted(utf8);
    }

    // The members of the common kinds, name and value.
    void number(std::string_view key, double value)
    {
        name(key);
        number(value);
    }
    void integer(std::string_view key, int64_t value)
    {
        name(key);
        integer(value);
    }
    void boolean(std::string_view key, bool value)
    {
        name(key);
        boolean(value);
    }
    void text(std::string_view key, const Text& value)
    {
        name(key);
        text(value.ToUtf8());
    }
    // A member whose value is one of the format's own words.
    void word(std::string_view key, std::string_view value)
    {
        name(key);
        text(value);
    }

    std::string take() { return std::move(m_text); }

private:
    // Before a value or a member's name: the comma after the one before and a new line, unless it is a member's
    // value.
    void startItem()
    {
        if (m_valueNext) {
            m_valueNext = false;
            return;
        }
        if (m_empty.empty()) {
            return;
        }
        if (!m_empty.back()) {
            m_text += ',';
        }
        m_empty.back() = false;
        newLine();
    }
    void open(char bracket)
    {
        startItem();
        m_text += bracket;
        m_empty.push_back(true);
    }
    void close(char bracket)
    {
        const bool empty = m_empty.back();
        m_empty.pop_back();
        if (!empty) {
            newLine();
        }
        m_text += bracket;
    }
    void newLine()
    {
        m_text += '\n';
        m_text.append(2 * m_empty.size(), ' ');
    }
    // A text in quotes, with what JSON escapes escaped; the rest (UTF-8 above all) goes in as it is, a run at a
    // time.
    void quoted(std::string_view utf8)
    {
        static constexpr auto kEscaped = [] {
            std::array<bool, 256> escaped{};
            for (size_t byte = 0; byte < 0x20; ++byte) {
                escaped[byte] = true;
            }
            escaped['"'] = escaped['\\'] = true;
            return escaped;
        }();
        static constexpr char kHex[] = "0123456789abcdef";
        m_text += '"';
        size_t run = 0;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (!kEscaped[byte]) {
                continue;
            }
            m_text.append(utf8, run, i - run);
            run = i + 1;
            switch (byte) {
            case '"':
                m_text += "\\\"";
                break;
            case '\\':
                m_text += "\\\\";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\r':
                m_text += "\\r";
                break;
            case '\t':
                m_text += "\\t";
                break;
            default:
                m_text += "\\u00";
                m_text += kHex[byte >> 4];
                m_text += kHex[byte & 0xF];
            }
        }
        m_text.append(utf8, run);
        m_text += '"';
    }

    std::string m_text;
    // For each object and list open, from the outermost: whether nothing is in it yet.
    std::vector<char> m_empty;
    bool m_valueNext = false;
};

void writePen(JsonText& out, std::string_view key, const ReportPen& pen)
{
    out.name(key);
    out.beginObject();
    out.integer("color", pen.Color);
    out.number("width", pen.Width);
    out.endObject();
}

void writeFont(JsonText& out, const ReportFont& font)
{
    out.name("font");
    out.beginObject();
    out.text("name", font.Name);
    out.number("point", font.Point);
    for (auto [key, flag] : {std::pair{"bold", font.Bold},
                             std::pair{"italic", font.Italic},
                             std::pair{"underline", font.Underline},
                             std::pair{"strikeOut", font.StrikeOut}}) {
        if (flag) {
            out.boolean(key, true);
        }
    }
    out.endObject();
}

void writeBorder(JsonText& out, const ReportBorder& border)
{
    out.name("border");
    out.beginObject();
    out.integer("sides", border.Styles);
    writePen(out, "pen", border.Pen);
    writePen(out, "innerPen", border.InnerPen);
    out.endObject();
}

void writeTextFormat(JsonText& out, const ReportTextFormat& format)
{
    out.integer("textAlign", format.TextAlign);
    if (format.WordWrap) {
        out.boolean("wordWrap", true);
    }
    if (format.LineSpacing > 0) {
        out.number("lineSpacing", format.LineSpacing);
    }
}

void writeAxis(JsonText& out, std::string_view key, const ReportChartAxis& axis)
{
    out.name(key);
    out.beginObject();
    out.text("title", axis.Title);
    out.boolean("visible", axis.Visible);
    writePen(out, "pen", axis.LinePen);
    out.endObject();
}

void writeChart(JsonText& out, const ReportChart& chart)
{
    writeFont(out, chart.Font);
    out.text("title", chart.Title);
    out.name("categories");
    out.beginList();
    for (const Text& category : chart.Categories) {
        out.text(category.ToUtf8());
    }
    out.endList();
    writeAxis(out, "xAxis", chart.XAxis);
    writeAxis(out, "yAxis", chart.YAxis);
    writeAxis(out, "y2Axis", chart.Y2Axis);
    out.name("series");
    out.beginList();
    for (int32_t i = 1; i <= chart.Series.Count(); ++i) {
        const ReportChartSeries& series = *chart.Series.Item(i);
        out.beginObject();
        out.text("name", series.Name);
        out.word("kind", series.SeriesType == ReportChartSeries::Kind::Line ? "line" : "bar");
        out.boolean("y2Axis", series.OnY2Axis);
        out.integer("fillColor", series.FillColor);
        writePen(out, "borderPen", series.BorderPen);
        writePen(out, "markerPen", series.MarkerPen);
        out.name("values");
        out.beginList();
        for (const double value : series.Values) {
            out.number(value);
        }
        out.endList();
        out.endObject();
    }
    out.endList();
}

void writeFreeGrid(JsonText& out, const ReportFreeGrid& grid)
{
    writeFont(out, grid.Font);
    writeTextFormat(out, grid.TextFormat);
    writePen(out, "colLinePen", grid.ColLinePen);
    writePen(out, "rowLinePen", grid.RowLinePen);
    out.name("columns");
    out.beginList();
    for (int32_t c = 1; c <= grid.ColumnCount(); ++c) {
        out.number(grid.ColumnAt(c).Width);
    }
    out.endList();
    out.name("rows");
    out.beginList();
    for (int32_t r = 1; r <= grid.RowCount(); ++r) {
        out.number(grid.RowAt(r).Height);
    }
    out.endList();
    // Only the cells that differ from a new cell of the grid: a new cell is what a cell left out reads back as.
    // The grid holds one cell a place, so none is written twice.
    out.name("cells");
    out.beginList();
    for (const auto& [place, cell] : grid.MadeCells()) {
        if (grid.IsPlainCell(cell)) {
            continue;
        }
        out.beginObject();
        out.integer("row", place.first);
        out.integer("column", place.second);
        if (!cell.Text.IsEmpty()) {
            out.text("text", cell.Text);
        }
        if (!(cell.Font == grid.Font)) {
            writeFont(out, cell.Font);
        }
        if (!(cell.TextFormat == grid.TextFormat)) {
            writeTextFormat(out, cell.TextFormat);
        }
        if (!(cell.Border == ReportBorder{})) {
            writeBorder(out, cell.Border);
        }
        out.endObject();
    }
    out.endList();
}

void writeReportBody(JsonText& out, const ReportObject& report);

// The word a control's type is written as.
std::string_view typeWord(const ReportControl& control)
{
    switch (control.ControlType()) {
    case ReportControl::Chart:
        return "chart";
    case ReportControl::FreeGrid:
        return "freeGrid";
    case ReportControl::SubReport:
        return "subReport";
    case ReportControl::Line:
        return "line";
    case ReportControl::ShapeBox:
        return "shapeBox";
    default:
        return "staticBox";
    }
}

void writeControl(JsonText& out, const ReportControl& control)
{
    out.beginObject();
    out.word("type", typeWord(control));
    if (!control.Name.IsEmpty()) {
        out.text("name", control.Name);
    }
    out.number("left", control.Left);
    out.number("top", control.Top);
    out.number("width", control.Width);
    out.number("height", control.Height);
    if (control.BackColor >= 0) {
        out.integer("backColor", control.BackColor);
    }
    if (control.Border.Styles != 0) {
        writeBorder(out, control.Border);
    }
    if (const ReportChart* chart = control.AsChart()) {
        writeChart(out, *chart);
    } else if (const ReportFreeGrid* grid = control.AsFreeGrid()) {
        writeFreeGrid(out, *grid);
    } else if (const ReportSubReport* sub = control.AsSubReport()) {
        out.name("report");
        out.beginObject();
        writeReportBody(out, sub->Report());
        out.endObject();
    } else if (const ReportLine* line = control.AsLine()) {
        writePen(out, "pen", line->LinePen);
    } else if (const ReportShapeBox* shape = control.AsShapeBox()) {
        writePen(out, "pen", shape->LinePen);
    } else {
        const ReportStaticBox& box = *control.AsStaticBox();
        writeFont(out, control.Font);
        writeTextFormat(out, control.TextFormat);
        if (!box.Text.IsEmpty()) {
            out.text("text", box.Text);
        }
        if (!box.Parameter.IsEmpty()) {
            out.text("parameter", box.Parameter);
        }
        if (!box.SystemVariable.IsEmpty()) {
            out.text("systemVariable", box.SystemVariable);
        }
        if (box.CanGrow) {
            out.boolean("canGrow", true);
        }
        if (box.ShrinkFontToFit) {
            out.boolean("shrinkFontToFit", true);
        }
    }
    out.endObject();
}

// The members of a report and of a sub-report's report: its title, font, parameters and bands.
void writeReportBody(JsonText& out, const ReportObject& report)
{
    out.text("title", report.Title);
    writeFont(out, report.Font);
    out.name("parameters");
    out.beginList();
    for (const ReportParameter& parameter : report.Parameters) {
        out.beginObject();
        out.text("name", parameter.Name);
        out.text("default", parameter.AsString);
        out.endObject();
    }
    out.endList();
    out.name("sections");
    out.beginList();
    for (const auto& section : report.Sections) {
        out.beginObject();
        out.word("kind",
                 section->SectionKind == ReportSection::Kind::PageHeader   ? "pageHeader"
                 : section->SectionKind == ReportSection::Kind::PageFooter ? "pageFooter"
                                                                           : "reportHeader");
        out.text("name", section->Name);
        out.number("height", section->Height);
        out.boolean("canGrow", section->CanGrow);
        out.boolean("newPageBefore", section->NewPageBefore);
        out.boolean("newPageAfter", section->NewPageAfter);
        out.name("controls");
        out.beginList();
        for (size_t i = 0; i < section->Controls.Count(); ++i) {
            writeControl(out, *section->Controls.Item(i));
        }
        out.endList();
        out.endObject();
    }
    out.endList();
}

} // namespace

std::string ReportObject::SaveToText() const
{
    JsonText out;
    out.beginObject();
    out.word("format", ReportTemplateFormat::kName);
    out.integer("version", ReportTemplateFormat::kVersion);
    out.name("page");
    out.beginObject();
    out.number("paperWidth", Page.PaperWidth);
    out.number("paperHeight", Page.PaperHeight);
    out.boolean("landscape", Page.Landscape);
    out.number("leftMargin", Page.LeftMargin);
    out.number("topMargin", Page.TopMargin);
    out.number("rightMargin", Page.RightMargin);
    out.number("bottomMargin", Page.BottomMargin);
    out.endObject();
    writeReportBody(out, *this);
    out.endObject();
    std::string text = out.take();
    text += '\n';
    return text;
}
