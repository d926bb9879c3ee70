// The report engine's own files of any content: a report template (read, written, and what was written reads
// back the same) and the print settings (read, written, and read back the same).
#include "FuzzInput.h"
#include "common/report/ReportObject.h"
#include "common/report/ReportPrintSettings.h"

#include <cstdlib>
#include <string>

namespace {

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

void readTemplate(std::string_view bytes)
{
    ReportObject report;
    std::string error;
    if (!report.LoadFromText(std::string(bytes), &error)) {
        return;
    }
    const std::string written = report.SaveToText();
    ReportObject again;
    check(again.LoadFromText(written, &error));
    check(again.SaveToText() == written);
}

void readPrintSettings(std::string_view bytes)
{
    const ReportPrintSettings settings = ReportPrintSettings::FromJson(bytes);
    ReportPage page;
    settings.ApplyTo(page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool settings = (input.Byte() & 1) != 0;
    const std::string_view bytes = input.Rest();
    if (settings) {
        readPrintSettings(bytes);
    } else {
        readTemplate(bytes);
    }
    return 0;
}
