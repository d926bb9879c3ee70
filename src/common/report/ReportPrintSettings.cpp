#include "common/report/ReportPrintSettings.h"

#include "common/platform/AtomicFile.h"
#include "common/platform/ProgramFolder.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <fstream>
#include <json/reader.h>
#include <json/writer.h>
#include <memory>
#include <sstream>

namespace {

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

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
    ReportPrintSettings settings;
    std::ifstream in(ProgramFolder::ToNative(path), std::ios::binary);
    if (!in) {
        return settings;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str().substr(0, 64 * 1024);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        return settings;
    }
    settings.paperWidth = readLength(root, "paperWidth", 5, 200);
    settings.paperHeight = readLength(root, "paperHeight", 5, 200);
    if (root["landscape"].isBool()) {
        settings.landscape = root["landscape"].asBool();
    }
    settings.leftMargin = readLength(root, "leftMargin", 0, 10);
    settings.topMargin = readLength(root, "topMargin", 0, 10);
    settings.rightMargin = readLength(root, "rightMargin", 0, 10);
    settings.bottomMargin = readLength(root, "bottomMargin", 0, 10);
    if (root["paperSource"].isInt()) {
        settings.paperSource = root["paperSource"].asInt();
    }
    if (root["printer"].isString()) {
        settings.printerName = Text::FromUtf8(root["printer"].asString());
    }
    return settings;
}

bool ReportPrintSettings::Save(const Text& path) const
{
    Json::Value root(Json::objectValue);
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
    return AtomicFile::Write(ProgramFolder::ToNative(path), Json::writeString(writer, root) + "\n");
}

void ReportPrintSettings::ApplyTo(ReportPage& page) const
{
    page.PaperWidth = paperWidth.value_or(page.PaperWidth);
    page.PaperHeight = paperHeight.value_or(page.PaperHeight);
    page.Landscape = landscape.value_or(page.Landscape);
    page.LeftMargin = leftMargin.value_or(page.LeftMargin);
    page.TopMargin = topMargin.value_or(page.TopMargin);
    page.RightMargin = rightMargin.value_or(page.RightMargin);
    page.BottomMargin = bottomMargin.value_or(page.BottomMargin);
}

void ReportPrintSettings::ApplyTo(QPrinter& printer, const ReportPage& page) const
{
    if (!printerName.IsEmpty() && printer.outputFormat() == QPrinter::NativeFormat) {
        const QString name = toQString(printerName);
        if (QPrinterInfo::printerInfo(name).printerName() == name) {
            printer.setPrinterName(name);
        }
    }
    if (paperSource && *paperSource >= 0 && *paperSource <= QPrinter::LastPaperSource) {
        printer.setPaperSource(static_cast<QPrinter::PaperSource>(*paperSource));
    }
    // The document places everything itself, margins included: the printer draws on the whole sheet.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(page.PaperWidth * 10, page.PaperHeight * 10), QPageSize::Millimeter));
    printer.setPageOrientation(page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ReportPrintSettings::TakePageFrom(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    paperWidth = size.width() / 10;
    paperHeight = size.height() / 10;
    landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    leftMargin = margins.left() / 10;
    topMargin = margins.top() / 10;
    rightMargin = margins.right() / 10;
    bottomMargin = margins.bottom() / 10;
}

void ReportPrintSettings::TakePrinterFrom(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()) {
        const QString name = printer.printerName();
        printerName =
            Text(std::u16string(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size())));
    }
    paperSource = static_cast<int>(printer.paperSource());
}
