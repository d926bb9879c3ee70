// The template file format: UTF-8 JSON, strict data. Every member is known and typed; an unknown member, a
// wrong type, a number out of range or a reference to an undeclared parameter refuses the whole template. The
// only computed texts are the engine's system variables (the print time), each in one fixed format.

#include "common/JsonReader.h"
#include "common/report/ReportObject.h"

#include <cmath>
#include <exception>
#include <initializer_list>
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

bool validAlign(int64_t align)
{
    const int64_t horizontal = align % 16;
    const int64_t vertical = align - horizontal;
    return (horizontal == 1 || horizontal == 2 || horizontal == 4)
           && (vertical == 16 || vertical == 32 || vertical == 64);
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
    const int64_t align = integer(value, "textAlign", control.TextFormat.TextAlign, 0, 255, at);
    if (!validAlign(align)) {
        refuse(at, "\"textAlign\" is not an alignment");
    }
    control.TextFormat.TextAlign = static_cast<int32_t>(align);
    control.TextFormat.WordWrap = boolean(value, "wordWrap", false, at);
    control.TextFormat.LineSpacing = number(value, "lineSpacing", 0, 0, 100, at);
    if (value.isMember("border")) {
        const std::string borderAt = at + ".border";
        onlyMembers(value["border"], borderAt, {"sides", "pen", "innerPen"});
        control.Border.Styles = static_cast<int32_t>(integer(value["border"], "sides", 0, 0, 15, borderAt));
        control.Border.Pen = readPen(value["border"], "pen", control.Border.Pen, borderAt);
        control.Border.InnerPen = readPen(value["border"], "innerPen", control.Border.InnerPen, borderAt);
    }
}

void readControl(const Json::Value& value, ReportSection& section, const ReportObject& report, const std::string& at)
{
    if (!value.isObject() || !value["type"].isString()) {
        refuse(at, "a control needs a \"type\"");
    }
    const std::string type = value["type"].asString();
    if (type == "staticBox") {
        onlyMembers(value,
                    at,
                    {"type",
                     "name",
                     "left",
                     "top",
                     "width",
                     "height",
                     "backColor",
                     "font",
                     "textAlign",
                     "wordWrap",
                     "lineSpacing",
                     "border",
                     "text",
                     "parameter",
                     "systemVariable",
                     "canGrow",
                     "shrinkFontToFit"});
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
        onlyMembers(value, at, {"type", "name", "left", "top", "width", "height", "backColor", "border", "pen"});
        ReportControl* control = section.Controls.Add(type == "line" ? ReportControl::Line : ReportControl::ShapeBox);
        readCommon(value, *control, at);
        ReportPen& pen = control->AsLine() ? control->AsLine()->LinePen : control->AsShapeBox()->LinePen;
        pen = readPen(value, "pen", pen, at);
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

void readTemplate(const Json::Value& root, ReportObject& report)
{
    onlyMembers(root, "template", {"format", "version", "title", "page", "font", "parameters", "sections"});
    if (root["format"].asString() != kFormatName || !root["version"].isInt()
        || root["version"].asInt() != kFormatVersion) {
        refuse("template", "not a report template of this version");
    }
    report.Title = text(root, "title", {}, "template");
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
    report.Font = readFont(root, report.Font, "template");
    if (root.isMember("parameters")) {
        const Json::Value& parameters = root["parameters"];
        if (!parameters.isArray() || parameters.size() > kMaxParameters) {
            refuse("parameters", "not a list of parameters");
        }
        for (Json::ArrayIndex i = 0; i < parameters.size(); ++i) {
            const std::string at = "parameters[" + std::to_string(i) + "]";
            onlyMembers(parameters[i], at, {"name", "default"});
            ReportParameter parameter;
            parameter.Name = text(parameters[i], "name", {}, at);
            parameter.AsString = text(parameters[i], "default", {}, at);
            if (parameter.Name.IsEmpty() || report.ParameterByName(parameter.Name)) {
                refuse(at, "a parameter needs a name of its own");
            }
            report.Parameters.push_back(parameter);
        }
    }
    if (root.isMember("sections")) {
        const Json::Value& sections = root["sections"];
        if (!sections.isArray() || sections.size() > kMaxSections) {
            refuse("sections", "not a list of sections");
        }
        for (Json::ArrayIndex i = 0; i < sections.size(); ++i) {
            readSection(sections[i], report, "sections[" + std::to_string(i) + "]");
        }
    }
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
        value["border"]["sides"] = control.Border.Styles;
        value["border"]["pen"] = penValue(control.Border.Pen);
        value["border"]["innerPen"] = penValue(control.Border.InnerPen);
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
    value["textAlign"] = control.TextFormat.TextAlign;
    if (control.TextFormat.WordWrap) {
        value["wordWrap"] = true;
    }
    if (control.TextFormat.LineSpacing > 0) {
        value["lineSpacing"] = control.TextFormat.LineSpacing;
    }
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
    Json::Value root(Json::objectValue);
    root["format"] = kFormatName;
    root["version"] = kFormatVersion;
    root["title"] = Title.ToUtf8();
    Json::Value& page = root["page"];
    page["paperWidth"] = Page.PaperWidth;
    page["paperHeight"] = Page.PaperHeight;
    page["landscape"] = Page.Landscape;
    page["leftMargin"] = Page.LeftMargin;
    page["topMargin"] = Page.TopMargin;
    page["rightMargin"] = Page.RightMargin;
    page["bottomMargin"] = Page.BottomMargin;
    root["font"] = fontValue(Font);
    root["parameters"] = Json::Value(Json::arrayValue);
    for (const ReportParameter& parameter : Parameters) {
        Json::Value value(Json::objectValue);
        value["name"] = parameter.Name.ToUtf8();
        value["default"] = parameter.AsString.ToUtf8();
        root["parameters"].append(value);
    }
    root["sections"] = Json::Value(Json::arrayValue);
    for (const auto& section : Sections) {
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
            ReportControl* control = section->Controls.Item(i);
            // Run-time tables belong to one printing and are not part of a design.
            if (control->AsFreeGrid() || control->AsSubReport()) {
                continue;
            }
            value["controls"].append(controlValue(*control));
        }
        root["sections"].append(value);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root) + "\n";
}
