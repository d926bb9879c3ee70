#include "common/report/ReportObject.h"
#include "common/report/ReportPrintSettings.h"
#include "print/PrintTestSupport.h"
#include "support/UnreadableFile.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

// The most this process has held, in bytes.
long peakMemory()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024;
}

// The print settings and a template in place of a file that cannot be read (a link to /dev/zero took 3 GB to open
// the print window): each reads as nothing at once, within a few megabytes.
TEST(UnreadableReportFiles, ReadAsNothingAtOnceWithinAFewMegabytes)
{
    PrintTestFolder folder;
    for (const UnreadableFile kind : AllUnreadableFiles()) {
        SCOPED_TRACE(NameOf(kind));
        const std::filesystem::path settingsPath = folder.Path() / "config" / (NameOf(kind) + ".json");
        const std::filesystem::path templatePath = folder.Path() / "data/templates" / (NameOf(kind) + ".grf");
        ASSERT_TRUE(MakeUnreadableFile(settingsPath, kind));
        ASSERT_TRUE(MakeUnreadableFile(templatePath, kind));
        const long before = peakMemory();
        const auto start = std::chrono::steady_clock::now();

        const ReportPrintSettings settings = ReportPrintSettings::Load(Text::FromUtf8(settingsPath.string()));
        EXPECT_FALSE(settings.paperWidth.has_value());
        EXPECT_FALSE(settings.topMargin.has_value());
        ReportObject report;
        EXPECT_FALSE(report.LoadFromFile(Text::FromUtf8(templatePath.string())));
        EXPECT_TRUE(report.Sections.empty());

        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_LT(peakMemory() - before, 20L << 20);
    }
}

// The settings file keeps its bound: a file of the bound is read, one byte more is not.
TEST(UnreadableReportFiles, PrintSettingsOverTheirBoundReadAsNothingSet)
{
    PrintTestFolder folder;
    const std::string settings = R"({"topMargin": 1, "paperWidth": 14.8})";
    const std::string filled = settings + std::string(ReportPrintSettings::kMostFileBytes - settings.size(), ' ');
    folder.Write("config/print_settings.json", filled);
    const Text file = Text::FromUtf8(folder.File("config/print_settings.json").toStdString());
    EXPECT_DOUBLE_EQ(ReportPrintSettings::Load(file).paperWidth.value_or(0), 14.8);
    folder.Write("config/print_settings.json", filled + " ");
    EXPECT_FALSE(ReportPrintSettings::Load(file).paperWidth.has_value());
}

} // namespace
