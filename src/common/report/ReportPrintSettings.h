#pragma once

#include "common/Text.h"
#include "common/platform/FileStanding.h"
#include "common/report/ReportObject.h"

#include <cstddef>
#include <optional>
#include <string_view>

class QPrinter;

// The page and printer setup shared by every sheet (paper, orientation, margins, paper source, printer),
// kept in a small JSON file of our own. What was never set keeps the template's own page.
class ReportPrintSettings
{
public:
    // The most the settings file may hold; a longer one is not read.
    static constexpr size_t kMostFileBytes = 64 * 1024;

    // Missing or unreadable settings (not a regular file, longer than kMostFileBytes, not a JSON object) read as none
    // set; `standing` tells which.
    static ReportPrintSettings Load(const Text& path);
    // The settings of a file's text (at most a small object: deeper nesting reads as none set).
    static ReportPrintSettings FromJson(std::string_view text);
    // Refused (false, told in the program's log) over a file whose settings could not be read: see `standing`.
    bool Save(const Text& path) const;

    // The template's page with what is set here put over it.
    void ApplyTo(ReportPage& page) const;
    // The printer chosen here (when it still exists), its paper source, and the page of `page`.
    void ApplyTo(QPrinter& printer, const ReportPage& page) const;
    // Takes the paper, orientation and margins of a page-setup dialog's printer.
    void TakePageFrom(const QPrinter& printer);
    // Takes the printer and paper source of a print or printer-setup dialog's printer.
    void TakePrinterFrom(const QPrinter& printer);

    std::optional<double> paperWidth;
    std::optional<double> paperHeight;
    std::optional<bool> landscape;
    std::optional<double> leftMargin;
    std::optional<double> topMargin;
    std::optional<double> rightMargin;
    std::optional<double> bottomMargin;
    std::optional<int> paperSource;
    Text printerName;
    // How the file stood when these settings were loaded from it; Save writes nothing over one that was refused.
    FileStanding standing;

private:
    // Takes what the text sets; false when it is not a JSON object (no file of ours).
    static bool take(std::string_view text, ReportPrintSettings& settings);
};
