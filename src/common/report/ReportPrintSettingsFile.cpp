// The print settings' own file: a small JSON object, read and written without Qt.
#include "common/JsonReader.h"
#include "common/platform/BoundedFile.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportPrintSettings.h"

#include <cmath>
#include <json/value.h>
#include <json/writer.h>

namespace {

// A missing key looks up as JSON null, which is not numeric, so absent, mistyped and out-of-range
// values all come back as unset rather than clamped. Both bounds are included: with 5 to 200, a
// width of 5 is kept and 4.9 is dropped.
std::optional<double> readLength(const Json::Value& root, const char* key, double low, double high)
{
    const Json::Value& value = root[key];
    if (!value.isNumeric() || !std::isfinite(value.asDouble()) || value.asDouble() < low || value.asDouble() > high) {
        return std::nullopt;
    }
    return value.asDouble();
}

} // namespace

ReportPrintSettings ReportPrintSettings::Load(const Text& path)
{
    // The program writes well under a kilobyte here.
    const BoundedFile::Result read = BoundedFile::Read(ProgramFolder::ToNative(path), kMostFileBytes);
    ReportPrintSettings settings;
    // The text is parsed only when the read succeeded, so `taken` is true only for a file that was
    // both read and held an object. The standing keeps that result for a later Save.
    const bool taken = read.Read() && take(read.bytes, settings);
    settings.standing = FileStanding::Of(read, taken);
    return settings;
}

ReportPrintSettings ReportPrintSettings::FromJson(std::string_view text)
{
    ReportPrintSettings settings;
    // The result can be ignored: on failure `take` has changed nothing, and the settings stay as
    // constructed.
    take(text, settings);
    return settings;
}

bool ReportPrintSettings::take(std::string_view text, ReportPrintSettings& settings)
{
    Json::Value root;
    // The file is a flat object: anything nested deeper is not this program's file.
    if (JsonReader::Read(text, root, {.strict = false, .maxDepth = 8}) != JsonReader::Outcome::Read
        || !root.isObject()) {
        // Leaving before the first assignment keeps `settings` untouched. The lookups by name
        // below also rely on the root being an object.
        return false;
    }
    // Each member is judged alone, so one bad value is left unset without costing the others.
    settings.paperWidth = readLength(root, "paperWidth", 5, 200);
    settings.paperHeight = readLength(root, "paperHeight", 5, 200);
    if (root["landscape"].isBool()) {
        settings.landscape = root["landscape"].asBool();
    }
    settings.leftMargin = readLength(root, "leftMargin", 0, 10);
    settings.topMargin = readLength(root, "topMargin", 0, 10);
    settings.rightMargin = readLength(root, "rightMargin", 0, 10);
    settings.bottomMargin = readLength(root, "bottomMargin", 0, 10);
    // The type is checked first because JsonCpp throws when asked for an int that the value cannot
    // give.
    if (root["paperSource"].isInt()) {
        settings.paperSource = root["paperSource"].asInt();
    }
    if (root["printer"].isString()) {
        settings.printerName = Text::FromUtf8(root["printer"].asString());
    }
    return true;
}

bool ReportPrintSettings::Save(const Text& path) const
{
    Json::Value root(Json::objectValue);
    // Unset lengths are left out of the file, so they load as unset again and the template's value
    // still shows through.
    const auto put = [&root](const char* key, const std::optional<double>& value) {
        if (value) {
            root[key] = *value;
        }
    };
    put("paperWidth", paperWidth);
    put("paperHeight", paperHeight);
    if (landscape) {
        root["landscape"] = *landscape;
    }
    put("leftMargin", leftMargin);
    put("topMargin", topMargin);
    put("rightMargin", rightMargin);
    put("bottomMargin", bottomMargin);
    if (paperSource) {
        root["paperSource"] = *paperSource;
    }
    if (!printerName.IsEmpty()) {
        root["printer"] = printerName.ToUtf8();
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;
    return standing.Write(ProgramFolder::ToNative(path), Json::writeString(writer, root) + "\n", kMostFileBytes);
}

void ReportPrintSettings::ApplyTo(ReportPage& page) const
{
    // Being set is what counts, not the value: a left margin of 0 replaces a template's 2, while
    // an unset one leaves the 2.
    page.PaperWidth = paperWidth.value_or(page.PaperWidth);
    page.PaperHeight = paperHeight.value_or(page.PaperHeight);
    page.Landscape = landscape.value_or(page.Landscape);
    page.LeftMargin = leftMargin.value_or(page.LeftMargin);
    page.TopMargin = topMargin.value_or(page.TopMargin);
    page.RightMargin = rightMargin.value_or(page.RightMargin);
    page.BottomMargin = bottomMargin.value_or(page.BottomMargin);
}
