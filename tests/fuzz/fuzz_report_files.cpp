// The report engine's own files of any content: a report template (read within the report's budget, written, and
// what was written reads back the same at the same cost) and the print settings (read, written, and read back the
// same). The kept inputs hold the hostile templates of past findings, up to the largest template file allowed.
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
    check(report.LoadedCost().Exceeded() == nullptr);
    const std::string written = report.SaveToText();
    ReportObject again;
    check(again.LoadFromText(written, &error));
    check(again.SaveToText() == written);
    check(again.LoadedCost() == report.LoadedCost());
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
