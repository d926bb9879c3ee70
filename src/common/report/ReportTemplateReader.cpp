// Reading the template file: UTF-8 JSON, strict data. Every member is known and typed; an unknown or repeated
// member, a wrong type, a number out of range or a reference to an undeclared parameter refuses the whole
// template, and so does a template over the report's budget, counted as it is read: its JSON values before they
// are parsed, the parts of the report before each is made. The only computed texts are the engine's system
// variables (the print time), each in one fixed format.
//
// The text is parsed with simdjson, which reads a template of the largest size allowed in a few milliseconds;
// the reader walks its document once.

#include "common/JsonReader.h"
#include "common/platform/BoundedFile.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportObject.h"
#include "common/report/ReportTemplateFormat.h"

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <simdjson.h>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using ReportTemplateFormat::kMostLength;
constexpr size_t kMostParametersPerReport = 200;
constexpr size_t kMostSectionsPerReport = 100;
constexpr size_t kMostTextBytes = 64 * 1024;
constexpr size_t kMostDepth = 64;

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

// Where in the template a value is, as a refusal names it ("template.sections[0].controls[3].font"): a chain of
// the places the reader is in, spelt out only when a value is refused, so that reading one in order builds no
// text. A place lives no longer than the call that reads what is under it.
class Where
{
public:
    Where(const char* root)
        : m_key(root)
    {}
    Where(const Where& parent, const char* key)
        : m_parent(&parent)
        , m_key(key)
    {}
    Where(const Where& parent, const char* key, size_t index)
        : m_parent(&parent)
        , m_key(key)
        , m_index(index)
        , m_indexed(true)
    {}

    std::string path() const
    {
        std::string spelt = m_parent ? m_parent->path() + "." + m_key : std::string(m_key);
        if (m_indexed) {
            spelt += "[" + std::to_string(m_index) + "]";
        }
        return spelt;
    }

private:
    const Where* m_parent = nullptr;
    const char* m_key;
    size_t m_index = 0;
    bool m_indexed = false;
};

[[noreturn]] void refuse(const Where& where, const std::string& what)
{
    throw TemplateError(where.path() + ": " + what);
}

// A value of the template as the reader takes it apart; a member that is not there reads as an absent value,
// which is neither an object, a list, a text, a number nor true or false.
class Node
{
public:
    Node() = default;
    explicit Node(simdjson::dom::element element)
        : m_element(element)
        , m_present(true)
    {}

    bool present() const { return m_present; }
    bool isObject() const { return is(simdjson::dom::element_type::OBJECT); }
    bool isArray() const { return is(simdjson::dom::element_type::ARRAY); }
    bool isString() const { return is(simdjson::dom::element_type::STRING); }
    bool isBool() const { return is(simdjson::dom::element_type::BOOL); }
    bool isNumber() const
    {
        return is(simdjson::dom::element_type::INT64) || is(simdjson::dom::element_type::UINT64)
               || is(simdjson::dom::element_type::DOUBLE);
    }

    // The member of an object; absent when this is no object or has no such member.
    Node operator[](std::string_view key) const
    {
        simdjson::dom::object object;
        simdjson::dom::element member;
        if (!m_present || m_element.get_object().get(object) != simdjson::SUCCESS
            || object.at_key(key).get(member) != simdjson::SUCCESS) {
            return {};
        }
        return Node(member);
    }
    bool has(std::string_view key) const { return (*this)[key].present(); }

    double asDouble() const
    {
        double value = 0;
        return m_present && m_element.get_double().get(value) == simdjson::SUCCESS ? value : 0;
    }
    // A number without a fractional part within 64 bits; nothing for anything else.
    std::optional<int64_t> asInteger() const
    {
        int64_t whole = 0;
        if (is(simdjson::dom::element_type::INT64) && m_element.get_int64().get(whole) == simdjson::SUCCESS) {
            return whole;
        }
        if (is(simdjson::dom::element_type::DOUBLE)) {
            const double value = asDouble();
            if (std::trunc(value) == value && value >= -9.2e18 && value <= 9.2e18) {
                return static_cast<int64_t>(value);
            }
        }
        return std::nullopt; // a fraction, or past the range of 64 bits (an unsigned value above it)
    }
    bool asBool() const
    {
        bool value = false;
        return m_present && m_element.get_bool().get(value) == simdjson::SUCCESS && value;
    }
    std::string_view asString() const
    {
        std::string_view value;
        return m_present && m_element.get_string().get(value) == simdjson::SUCCESS ? value : std::string_view();
    }

    // The length of a list (0 for anything else), and its items in order with their index.
    size_t size() const
    {
        simdjson::dom::array array;
        return m_present && m_element.get_array().get(array) == simdjson::SUCCESS ? array.size() : 0;
    }
    template <class Visit> void forEachItem(Visit visit) const
    {
        simdjson::dom::array array;
        if (!m_present || m_element.get_array().get(array) != simdjson::SUCCESS) {
            return;
        }
        size_t index = 0;
        for (const simdjson::dom::element item : array) {
            visit(Node(item), index++);
        }
    }
    // The names of an object's members in the order written.
    template <class Visit> void forEachName(Visit visit) const
    {
        simdjson::dom::object object;
        if (!m_present || m_element.get_object().get(object) != simdjson::SUCCESS) {
            return;
        }
        for (const simdjson::dom::key_value_pair field : object) {
            visit(field.key);
        }
    }

private:
    bool is(simdjson::dom::element_type type) const { return m_present && m_element.type() == type; }

    simdjson::dom::element m_element;
    bool m_present = false;
};

// What the template read so far costs; `add` counts a part in and refuses the template once the budget is spent,
// before the part is made.
class Cost
{
public:
    void add(int64_t ReportBudget::*measure, int64_t amount, const Where& where)
    {
        m_budget.*measure += amount;
        check(where);
    }
    void addText(const Text& text, const Where& where)
    {
        add(&ReportBudget::textUnits, static_cast<int64_t>(text.Length()), where);
    }
    void check(const Where& where) const
    {
        if (const char* over = m_budget.Exceeded()) {
            refuse(where, std::string("more ") + over + " than a report may hold");
        }
    }
    ReportBudget& budget() { return m_budget; }
    int64_t depth = 0;

private:
    ReportBudget m_budget;
};

// Refuses an object with a member outside `known` or a member written twice.
void onlyKnownNames(const Node& object, const Where& where, std::span<const std::string_view> known)
{
    std::bitset<64> seen;
    object.forEachName([&](std::string_view name) {
        const auto found = std::find(known.begin(), known.end(), name);
        if (found == known.end()) {
            refuse(where, "unknown member \"" + std::string(name) + "\"");
        }
        const auto index = static_cast<size_t>(found - known.begin());
        if (seen.test(index)) {
            refuse(where, "member \"" + std::string(name) + "\" written twice");
        }
        seen.set(index);
    });
}

void onlyMembers(const Node& object, const Where& where, std::initializer_list<std::string_view> known)
{
    if (!object.isObject()) {
        refuse(where, "not an object");
    }
    onlyKnownNames(object, where, std::span(known.begin(), known.size()));
}

// The members every control may have, besides those of its type.
constexpr std::string_view kControlMembers[] = {
    "type", "name", "left", "top", "width", "height", "backColor", "border"};
// And those of a control that shows text.
constexpr std::string_view kTextMembers[] = {"font", "textAlign", "wordWrap", "lineSpacing"};

// The members a control of a type may have: those of every control, of one that shows text, and its own.
std::vector<std::string_view> controlMembers(bool withText, std::initializer_list<std::string_view> own)
{
    std::vector<std::string_view> known(std::begin(kControlMembers), std::end(kControlMembers));
    if (withText) {
        known.insert(known.end(), std::begin(kTextMembers), std::end(kTextMembers));
    }
    for (std::string_view name : own) {
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            known.push_back(name);
        }
    }
    return known;
}

double number(const Node& object, const char* key, double fallback, double low, double high, const Where& where)
{
    const Node value = object[key];
    if (!value.present()) {
        return fallback;
    }
    if (!value.isNumber() || !std::isfinite(value.asDouble()) || value.asDouble() < low || value.asDouble() > high) {
        refuse(where, std::string("\"") + key + "\" is not a number in range");
    }
    return value.asDouble();
}

int64_t integer(const Node& object, const char* key, int64_t fallback, int64_t low, int64_t high, const Where& where)
{
    const Node value = object[key];
    if (!value.present()) {
        return fallback;
    }
    const std::optional<int64_t> whole = value.asInteger();
    if (!whole || *whole < low || *whole > high) {
        refuse(where, std::string("\"") + key + "\" is not an integer in range");
    }
    return *whole;
}

bool boolean(const Node& object, const char* key, bool fallback, const Where& where)
{
    const Node value = object[key];
    if (!value.present()) {
        return fallback;
    }
    if (!value.isBool()) {
        refuse(where, std::string("\"") + key + "\" is not true or false");
    }
    return value.asBool();
}

Text text(const Node& object, const char* key, const Text& fallback, const Where& where)
{
    const Node value = object[key];
    if (!value.present()) {
        return fallback;
    }
    if (!value.isString() || value.asString().size() > kMostTextBytes) {
        refuse(where, std::string("\"") + key + "\" is not a text");
    }
    return Text::FromUtf8(value.asString());
}

ReportPen readPen(const Node& object, const char* key, const ReportPen& fallback, const Where& where)
{
    const Node value = object[key];
    if (!value.present()) {
        return fallback;
    }
    const Where at(where, key);
    onlyMembers(value, at, {"color", "width"});
    ReportPen pen = fallback;
    pen.Color = static_cast<uint32_t>(integer(value, "color", pen.Color, 0, 0xFFFFFF, at));
    pen.Width = number(value, "width", pen.Width, 0, 20, at);
    return pen;
}

ReportFont readFont(const Node& object, const ReportFont& fallback, const Where& where)
{
    const Node value = object["font"];
    if (!value.present()) {
        return fallback;
    }
    const Where at(where, "font");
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

ReportBorder readBorder(const Node& object, const ReportBorder& fallback, const Where& where)
{
    const Node value = object["border"];
    if (!value.present()) {
        return fallback;
    }
    const Where at(where, "border");
    onlyMembers(value, at, {"sides", "pen", "innerPen"});
    ReportBorder border = fallback;
    border.Styles = static_cast<int32_t>(integer(value, "sides", 0, 0, 15, at));
    border.Pen = readPen(value, "pen", border.Pen, at);
    border.InnerPen = readPen(value, "innerPen", border.InnerPen, at);
    return border;
}

// A list member of at most `most` items; an absent member reads as an empty list.
Node list(const Node& object, const char* key, size_t most, const Where& where)
{
    const Node value = object[key];
    if (value.present() && (!value.isArray() || value.size() > most)) {
        refuse(where, std::string("\"") + key + "\" is not a list within its bound");
    }
    return value;
}

bool validAlign(int64_t align)
{
    const int64_t horizontal = align % 16;
    const int64_t vertical = align - horizontal;
    return (horizontal == 1 || horizontal == 2 || horizontal == 4)
           && (vertical == 16 || vertical == 32 || vertical == 64);
}

ReportTextFormat readTextFormat(const Node& value, const ReportTextFormat& fallback, const Where& at)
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

void readCommon(const Node& value, ReportControl& control, const Where& at)
{
    control.Name = text(value, "name", {}, at);
    control.Left = number(value, "left", 0, -kMostLength, kMostLength, at);
    control.Top = number(value, "top", 0, -kMostLength, kMostLength, at);
    control.Width = number(value, "width", 0, 0, kMostLength, at);
    control.Height = number(value, "height", 0, 0, kMostLength, at);
    control.BackColor = integer(value, "backColor", -1, -1, 0xFFFFFF, at);
    control.Font = readFont(value, control.Font, at);
    control.TextFormat = readTextFormat(value, ReportTextFormat{}, at);
    control.Border = readBorder(value, control.Border, at);
}

void readReportBody(const Node& root,
                    ReportObject& report,
                    const Where& at,
                    std::initializer_list<std::string_view> members,
                    Cost& cost);

ReportChartAxis
readAxis(const Node& object, const char* key, const ReportChartAxis& fallback, const Where& where, Cost& cost)
{
    const Node value = object[key];
    if (!value.present()) {
        return fallback;
    }
    const Where at(where, key);
    onlyMembers(value, at, {"title", "visible", "pen"});
    ReportChartAxis axis = fallback;
    axis.Title = text(value, "title", axis.Title, at);
    cost.addText(axis.Title, at);
    axis.Visible = boolean(value, "visible", axis.Visible, at);
    axis.LinePen = readPen(value, "pen", axis.LinePen, at);
    return axis;
}

void readChart(const Node& value, ReportChart& chart, const Where& at, Cost& cost)
{
    constexpr double kMostValue = 1e12;
    chart.Title = text(value, "title", {}, at);
    cost.addText(chart.Title, at);
    const Node categories = list(value, "categories", ReportChart::kMaxCategories, at);
    const Node series = list(value, "series", ReportChartSeriesList::kMaxSeries, at);
    // The chart draws every series at every category (at least one series of axes, as many categories as the
    // longest series has values).
    size_t places = categories.size();
    series.forEachItem(
        [&places](const Node& one, size_t /*index*/) { places = std::max(places, one["values"].size()); });
    cost.add(&ReportBudget::chartValues,
             static_cast<int64_t>(std::max<size_t>(series.size(), 1))
                 * static_cast<int64_t>(std::min(places, ReportChart::kMaxCategories)),
             at);
    categories.forEachItem([&](const Node& category, size_t i) {
        if (!category.isString() || category.asString().size() > 1024) {
            refuse(Where(at, "categories", i), "not a text");
        }
        chart.Categories.push_back(Text::FromUtf8(category.asString()));
        cost.addText(chart.Categories.back(), Where(at, "categories", i));
    });
    chart.XAxis = readAxis(value, "xAxis", chart.XAxis, at, cost);
    chart.YAxis = readAxis(value, "yAxis", chart.YAxis, at, cost);
    chart.Y2Axis = readAxis(value, "y2Axis", chart.Y2Axis, at, cost);
    series.forEachItem([&](const Node& one, size_t i) {
        const Where seriesAt(at, "series", i);
        onlyMembers(one, seriesAt, {"name", "kind", "y2Axis", "fillColor", "borderPen", "markerPen", "values"});
        ReportChartSeries& added = *chart.Series.Add();
        added.Name = text(one, "name", {}, seriesAt);
        cost.addText(added.Name, seriesAt);
        const std::string kind = text(one, "kind", "bar", seriesAt).ToUtf8();
        if (kind != "bar" && kind != "line") {
            refuse(seriesAt, "unknown series kind \"" + kind + "\"");
        }
        added.SeriesType = kind == "line" ? ReportChartSeries::Kind::Line : ReportChartSeries::Kind::Bar;
        added.OnY2Axis = boolean(one, "y2Axis", false, seriesAt);
        added.FillColor = static_cast<uint32_t>(integer(one, "fillColor", added.FillColor, 0, 0xFFFFFF, seriesAt));
        added.BorderPen = readPen(one, "borderPen", added.BorderPen, seriesAt);
        added.MarkerPen = readPen(one, "markerPen", added.MarkerPen, seriesAt);
        const Node values = list(one, "values", chart.Categories.size(), seriesAt);
        values.forEachItem([&](const Node& v, size_t index) {
            if (!v.isNumber() || !std::isfinite(v.asDouble()) || std::abs(v.asDouble()) > kMostValue) {
                refuse(Where(seriesAt, "values", index), "not a number in range");
            }
            added.Values.push_back(v.asDouble());
        });
    });
}

void readFreeGrid(const Node& value, ReportFreeGrid& grid, const Where& at, Cost& cost)
{
    grid.ColLinePen = readPen(value, "colLinePen", grid.ColLinePen, at);
    grid.RowLinePen = readPen(value, "rowLinePen", grid.RowLinePen, at);
    const Node columns = list(value, "columns", ReportFreeGrid::kMaxColumns, at);
    const Node rows = list(value, "rows", ReportFreeGrid::kMaxRows, at);
    // Every cell is drawn, made or not, and every row's and column's rule.
    cost.add(
        &ReportBudget::cells, (static_cast<int64_t>(rows.size()) + 1) * (static_cast<int64_t>(columns.size()) + 1), at);
    grid.SetColumnCount(static_cast<int32_t>(columns.size()));
    grid.SetRowCount(static_cast<int32_t>(rows.size()));
    columns.forEachItem([&](const Node& width, size_t i) {
        if (!width.isNumber() || width.asDouble() < 0 || width.asDouble() > kMostLength) {
            refuse(Where(at, "columns", i), "not a width in range");
        }
        grid.ColumnAt(static_cast<int32_t>(i) + 1).Width = width.asDouble();
    });
    rows.forEachItem([&](const Node& height, size_t i) {
        if (!height.isNumber() || height.asDouble() < 0 || height.asDouble() > kMostLength) {
            refuse(Where(at, "rows", i), "not a height in range");
        }
        grid.RowAt(static_cast<int32_t>(i) + 1).Height = height.asDouble();
    });
    const Node cells =
        list(value, "cells", static_cast<size_t>(grid.RowCount()) * static_cast<size_t>(grid.ColumnCount()), at);
    // A cell given twice is read as its last entry, whole, as though the earlier one were not there: the grid
    // holds one cell at a place and writes it once, so the text an earlier entry counted is given back and the
    // cost is that of the cells kept, the same when what is written is read again.
    ReportFreeGridCell plain;
    plain.Font = grid.Font;
    plain.TextFormat = grid.TextFormat;
    assert(grid.IsPlainCell(plain));
    std::vector<int64_t> counted(static_cast<size_t>(grid.RowCount()) * static_cast<size_t>(grid.ColumnCount()), 0);
    cells.forEachItem([&](const Node& one, size_t i) {
        const Where cellAt(at, "cells", i);
        onlyMembers(one, cellAt, {"row", "column", "text", "font", "textAlign", "wordWrap", "lineSpacing", "border"});
        const auto row = static_cast<int32_t>(integer(one, "row", 0, 1, grid.RowCount(), cellAt));
        const auto column = static_cast<int32_t>(integer(one, "column", 0, 1, grid.ColumnCount(), cellAt));
        if (!one.has("row") || !one.has("column")) {
            refuse(cellAt, "a cell needs its \"row\" and \"column\"");
        }
        int64_t& units = counted[static_cast<size_t>(row - 1) * static_cast<size_t>(grid.ColumnCount())
                                 + static_cast<size_t>(column - 1)];
        cost.add(&ReportBudget::textUnits, -units, cellAt);
        units = 0;
        ReportFreeGridCell& cell = grid.CellAt(row, column);
        cell = plain;
        cell.Text = text(one, "text", {}, cellAt);
        units += static_cast<int64_t>(cell.Text.Length());
        cell.Font = readFont(one, cell.Font, cellAt);
        cell.TextFormat = readTextFormat(one, cell.TextFormat, cellAt);
        cell.Border = readBorder(one, cell.Border, cellAt);
        // A cell's own font is written with it; one it takes from the grid is not.
        if (!(cell.Font == grid.Font)) {
            units += static_cast<int64_t>(cell.Font.Name.Length());
        }
        cost.add(&ReportBudget::textUnits, units, cellAt);
    });
}

void readControl(const Node& value, ReportSection& section, const ReportObject& report, const Where& at, Cost& cost)
{
    if (!value["type"].isString()) {
        refuse(at, "a control needs a \"type\"");
    }
    cost.add(&ReportBudget::controls, 1, at);
    const std::string_view type = value["type"].asString();
    if (type == "staticBox") {
        static const std::vector<std::string_view> kBoxMembers =
            controlMembers(true, {"text", "parameter", "systemVariable", "canGrow", "shrinkFontToFit"});
        onlyKnownNames(value, at, kBoxMembers);
        auto* box = section.Controls.Add(ReportControl::StaticBox)->AsStaticBox();
        readCommon(value, *box, at);
        box->Text = text(value, "text", {}, at);
        box->Parameter = text(value, "parameter", {}, at);
        box->SystemVariable = text(value, "systemVariable", {}, at);
        for (const Text* drawn : {&box->Name, &box->Font.Name, &box->Text, &box->Parameter, &box->SystemVariable}) {
            cost.addText(*drawn, at);
        }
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
        static const std::vector<std::string_view> kLineMembers = controlMembers(false, {"pen"});
        onlyKnownNames(value, at, kLineMembers);
        ReportControl* control = section.Controls.Add(type == "line" ? ReportControl::Line : ReportControl::ShapeBox);
        readCommon(value, *control, at);
        cost.addText(control->Name, at);
        ReportPen& pen = control->AsLine() ? control->AsLine()->LinePen : control->AsShapeBox()->LinePen;
        pen = readPen(value, "pen", pen, at);
    } else if (type == "chart") {
        static const std::vector<std::string_view> kChartMembers =
            controlMembers(false, {"font", "title", "categories", "xAxis", "yAxis", "y2Axis", "series"});
        onlyKnownNames(value, at, kChartMembers);
        ReportChart& chart = *section.Controls.Add(ReportControl::Chart)->AsChart();
        readCommon(value, chart, at);
        cost.addText(chart.Name, at);
        cost.addText(chart.Font.Name, at);
        readChart(value, chart, at, cost);
    } else if (type == "freeGrid") {
        static const std::vector<std::string_view> kGridMembers =
            controlMembers(true, {"colLinePen", "rowLinePen", "columns", "rows", "cells"});
        onlyKnownNames(value, at, kGridMembers);
        ReportFreeGrid& grid = *section.Controls.Add(ReportControl::FreeGrid)->AsFreeGrid();
        readCommon(value, grid, at);
        cost.addText(grid.Name, at);
        cost.addText(grid.Font.Name, at);
        readFreeGrid(value, grid, at, cost);
    } else if (type == "subReport") {
        static const std::vector<std::string_view> kSubReportMembers = controlMembers(false, {"report"});
        onlyKnownNames(value, at, kSubReportMembers);
        cost.add(&ReportBudget::subReports, 1, at);
        ReportSubReport& sub = *section.Controls.Add(ReportControl::SubReport)->AsSubReport();
        readCommon(value, sub, at);
        cost.addText(sub.Name, at);
        if (value.has("report")) {
            ++cost.depth;
            ReportBudget& budget = cost.budget();
            budget.subReportDepth = std::max(budget.subReportDepth, cost.depth);
            cost.check(at);
            readReportBody(
                value["report"], sub.Report(), Where(at, "report"), {"title", "font", "parameters", "sections"}, cost);
            --cost.depth;
        }
    } else {
        refuse(at, "unknown control type \"" + std::string(type) + "\"");
    }
}

void readSection(const Node& value, ReportObject& report, const Where& at, Cost& cost)
{
    onlyMembers(value, at, {"kind", "name", "height", "canGrow", "newPageBefore", "newPageAfter", "controls"});
    cost.add(&ReportBudget::bands, 1, at);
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
    cost.addText(section->Name, at);
    section->Height = number(value, "height", 1.0, 0, kMostLength, at);
    section->CanGrow = boolean(value, "canGrow", true, at);
    section->NewPageBefore = boolean(value, "newPageBefore", false, at);
    section->NewPageAfter = boolean(value, "newPageAfter", false, at);
    const Node controls = value["controls"];
    if (controls.present() && (!controls.isArray() || controls.size() > ReportControls::kMaxControls)) {
        refuse(at, "\"controls\" is not a list of controls");
    }
    controls.forEachItem(
        [&](const Node& control, size_t i) { readControl(control, *section, report, Where(at, "controls", i), cost); });
    report.Sections.push_back(std::move(section));
}

void readReportBody(const Node& root,
                    ReportObject& report,
                    const Where& at,
                    std::initializer_list<std::string_view> members,
                    Cost& cost)
{
    onlyMembers(root, at, members);
    report.Title = text(root, "title", {}, at);
    report.Font = readFont(root, report.Font, at);
    cost.addText(report.Title, at);
    cost.addText(report.Font.Name, at);
    const Node parameters = root["parameters"];
    if (parameters.present() && (!parameters.isArray() || parameters.size() > kMostParametersPerReport)) {
        refuse(Where(at, "parameters"), "not a list of parameters");
    }
    parameters.forEachItem([&](const Node& one, size_t i) {
        const Where parameterAt(at, "parameters", i);
        onlyMembers(one, parameterAt, {"name", "default"});
        cost.add(&ReportBudget::parameters, 1, parameterAt);
        ReportParameter parameter;
        parameter.Name = text(one, "name", {}, parameterAt);
        parameter.AsString = text(one, "default", {}, parameterAt);
        cost.addText(parameter.Name, parameterAt);
        cost.addText(parameter.AsString, parameterAt);
        if (parameter.Name.IsEmpty() || report.ParameterByName(parameter.Name)) {
            refuse(parameterAt, "a parameter needs a name of its own");
        }
        report.Parameters.push_back(parameter);
    });
    const Node sections = root["sections"];
    if (sections.present() && (!sections.isArray() || sections.size() > kMostSectionsPerReport)) {
        refuse(Where(at, "sections"), "not a list of sections");
    }
    sections.forEachItem(
        [&](const Node& section, size_t i) { readSection(section, report, Where(at, "sections", i), cost); });
}

// How far the report's bands reach down, in centimetres: each band as high as it is or, when it grows, down to
// its lowest control (a sub-report as long as its own bands).
double bandsLength(const ReportObject& report)
{
    double length = 0;
    for (const auto& section : report.Sections) {
        if (section->SectionKind != ReportSection::Kind::ReportHeader) {
            continue;
        }
        double reach = section->Height;
        for (size_t i = 0; section->CanGrow && i < section->Controls.Count(); ++i) {
            const ReportControl& control = *section->Controls.Item(i);
            const ReportSubReport* sub = control.AsSubReport();
            reach = std::max(reach, control.Top + std::max(control.Height, sub ? bandsLength(sub->Report()) : 0.0));
        }
        length += reach;
    }
    return length;
}

// The pages the report fills at the least (as the engine breaks them, over the height its page leaves for the
// bands, and at every page break), with the page header's and footer's controls drawn on each.
void countPages(const ReportObject& report, Cost& cost)
{
    const ReportPage& page = report.Page;
    const double paperHeight = page.Landscape ? page.PaperWidth : page.PaperHeight;
    double fixedHeight = 0;
    int64_t fixedControls = 0;
    int64_t breaks = 0;
    for (const auto& section : report.Sections) {
        if (section->SectionKind == ReportSection::Kind::ReportHeader) {
            breaks += (section->NewPageBefore ? 1 : 0) + (section->NewPageAfter ? 1 : 0);
        } else {
            fixedHeight += section->Height;
            fixedControls += static_cast<int64_t>(section->Controls.Count());
        }
    }
    const double bandHeight =
        std::max(ReportPage::kLeastBandHeight, paperHeight - page.TopMargin - page.BottomMargin - fixedHeight);
    ReportBudget& budget = cost.budget();
    budget.pages = std::max(1.0, std::ceil(bandsLength(report) / bandHeight - 1e-9) + static_cast<double>(breaks));
    cost.check("template");
    // The page count is within its limit here: the product stays small.
    cost.add(&ReportBudget::controls, fixedControls * (static_cast<int64_t>(budget.pages) - 1), "template");
}

void readTemplate(const Node& root, ReportObject& report, Cost& cost)
{
    onlyMembers(root, "template", {"format", "version", "title", "page", "font", "parameters", "sections"});
    const std::optional<int64_t> version = root["version"].asInteger();
    if (root["format"].asString() != ReportTemplateFormat::kName || version != ReportTemplateFormat::kVersion) {
        refuse("template", "not a report template of this version");
    }
    const Node page = root["page"];
    if (page.present()) {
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
    readReportBody(
        root, report, "template", {"format", "version", "title", "page", "font", "parameters", "sections"}, cost);
    countPages(report, cost);
}

} // namespace

std::function<void()> ReportObject::s_readHook;

bool ReportObject::LoadFromFile(const ::Text& path)
{
    LatestLoadedFile = path;
    // Read at once into a buffer the size of the file and the parser's padding, so that the text is neither
    // copied nor read past; a file over the largest size is not read at all.
    const BoundedFile::Result read =
        BoundedFile::Read(ProgramFolder::ToNative(path), kMostTemplateBytes, simdjson::SIMDJSON_PADDING);
    // Refused until the template is taken, so that one cut short by memory that ran out is not written over either.
    m_latestLoadStanding = FileStanding::Of(read, false);
    if (!read.Read()) {
        Clear();
        return false;
    }
    if (!LoadFromText(read.bytes)) {
        return false;
    }
    m_latestLoadStanding = FileStanding::Of(read, true);
    return true;
}

bool ReportObject::LoadFromText(const std::string& utf8, std::string* error)
{
    Clear();
    std::string_view bytes = utf8;
    size_t capacity = utf8.capacity();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        capacity -= 3;
    }
    Cost cost;
    try {
        if (s_readHook) {
            s_readHook();
        }
        if (bytes.size() > kMostTemplateBytes) {
            refuse("template", "larger than a template may be");
        }
        // Counted before the parser builds anything: a text of too many values is never parsed.
        const JsonReader::Extent most{
            static_cast<int>(kMostDepth), ReportBudget::kMostJsonValues, ReportBudget::kMostJsonStringBytes};
        const JsonReader::Extent held = JsonReader::Measure(bytes, most);
        if (held.values > most.values || held.stringBytes > most.stringBytes || held.depth > most.depth) {
            refuse("template", "more JSON than a template may hold");
        }
        // The parser reads a little past the text: a text without that room is copied into a padded one.
        std::optional<simdjson::padded_string> copy;
        simdjson::padded_string_view padded(bytes.data(), bytes.size(), capacity);
        if (capacity < bytes.size() + simdjson::SIMDJSON_PADDING) {
            copy.emplace(bytes);
            padded = *copy;
        }
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        simdjson::error_code parsed = parser.allocate(std::max<size_t>(bytes.size(), 1), kMostDepth);
        if (parsed == simdjson::SUCCESS) {
            parsed = parser.parse(padded).get(root);
        }
        if (parsed == simdjson::MEMALLOC) {
            throw std::bad_alloc();
        }
        if (parsed != simdjson::SUCCESS) {
            refuse("template", "not JSON");
        }
        readTemplate(Node(root), *this, cost);
    } catch (const std::bad_alloc&) {
        // Not a fault of the template: the caller tells the user.
        Clear();
        throw;
    } catch (const std::exception& failure) {
        // A refused template leaves nothing half-read behind.
        Clear();
        if (error) {
            *error = failure.what();
        }
        return false;
    }
    m_loadedCost = cost.budget();
    return true;
}
