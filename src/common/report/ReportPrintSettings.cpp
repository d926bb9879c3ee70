/*
 * Sets a QPrinter up for a report page and reads paper, margins, printer and paper source back
 * from one. Lengths are centimetres here and millimetres towards Qt, hence the factor of ten.
 */
#include "common/report/ReportPrintSettings.h"

#include "common/platform/ProgramFolder.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

} // namespace

void ReportPrintSettings::ApplyTo(QPrinter& printer, const ReportPage& page) const
{
    // A PDF printer is passed over, since naming a valid printer would switch its output to the
    // native format.
    if (!printerName.IsEmpty() && printer.outputFormat() == QPrinter::NativeFormat) {
        const QString name = toQString(printerName);
        // For a printer no longer installed the info comes back with an empty name, and the
        // current printer stays.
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
    // Needs the full page mode set above: without it Qt refuses margins below the printer's
    // minimum.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ReportPrintSettings::TakePageFrom(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    // Qt gives the page size upright whatever the orientation: A4 landscape reads as 21.0 by 29.7
    // with landscape true.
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
