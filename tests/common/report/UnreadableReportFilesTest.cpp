#include "common/report/ReportObject.h"
#include "common/report/ReportPrintSettings.h"
#include "print/PrintTestSupport.h"
#include "support/FileBytes.h"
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

// A template and print settings that were there but refused (over their bound, a FIFO, not of their format) are not
// written over by a save of what was read: a design applied or a page setup kept would put an empty template or the
// defaults in their place. A file that was missing is created.
TEST(UnreadableReportFiles, WhatCouldNotBeReadIsNotWrittenOverAndWhatWasMissingIsCreated)
{
    PrintTestFolder folder;
    // No bytes: a FIFO.
    const auto put = [](const std::filesystem::path& path, const std::string& bytes) {
        if (bytes.empty()) {
            ASSERT_TRUE(MakeUnreadableFile(path, UnreadableFile::Fifo));
        } else {
            WriteFileBytes(path, bytes);
        }
    };
    const auto kept = [](const std::filesystem::path& path, const std::string& bytes) {
        return bytes.empty() ? std::filesystem::is_fifo(path)
                             : std::filesystem::is_regular_file(path) && ReadFileBytes(path) == bytes;
    };
    struct Case
    {
        const char* name;
        std::string templateBytes;
        std::string settingsBytes;
    };
    for (const Case& refused : {Case{"over-bound",
                                     std::string(ReportObject::kMostTemplateBytes + 1, ' '),
                                     std::string(ReportPrintSettings::kMostFileBytes + 1, ' ')},
                                Case{"fifo", {}, {}},
                                Case{"not-ours", "Object Report\r\n", "paperWidth=14.8\r\n"}}) {
        SCOPED_TRACE(refused.name);
        const std::filesystem::path templatePath =
            folder.Path() / "data/templates" / (std::string(refused.name) + ".grf");
        const std::filesystem::path settingsPath = folder.Path() / "config" / (std::string(refused.name) + ".json");
        put(templatePath, refused.templateBytes);
        put(settingsPath, refused.settingsBytes);
        ASSERT_FALSE(HasFatalFailure());

        ReportObject report;
        const Text templateFile = Text::FromUtf8(templatePath.string());
        EXPECT_FALSE(report.LoadFromFile(templateFile));
        EXPECT_TRUE(report.LatestLoadStanding().Refused());
        EXPECT_FALSE(report.SaveToFile(templateFile));
        EXPECT_TRUE(kept(templatePath, refused.templateBytes)) << "the template was written over";

        const Text settingsFile = Text::FromUtf8(settingsPath.string());
        ReportPrintSettings settings = ReportPrintSettings::Load(settingsFile);
        EXPECT_TRUE(settings.standing.Refused());
        settings.topMargin = 1;
        EXPECT_FALSE(settings.Save(settingsFile));
        EXPECT_TRUE(kept(settingsPath, refused.settingsBytes)) << "the print settings were written over";
    }

    const Text templateFile = Text::FromUtf8((folder.Path() / "data/templates/new.grf").string());
    ReportObject report;
    EXPECT_FALSE(report.LoadFromFile(templateFile));
    EXPECT_FALSE(report.LatestLoadStanding().Refused());
    report.Title = "新";
    ASSERT_TRUE(report.SaveToFile(templateFile));
    EXPECT_TRUE(report.LoadFromFile(templateFile));
    EXPECT_EQ(report.Title, Text("新"));

    const Text settingsFile = Text::FromUtf8((folder.Path() / "config/new.json").string());
    ReportPrintSettings settings = ReportPrintSettings::Load(settingsFile);
    EXPECT_FALSE(settings.standing.Refused());
    settings.topMargin = 1.2;
    ASSERT_TRUE(settings.Save(settingsFile));
    EXPECT_DOUBLE_EQ(ReportPrintSettings::Load(settingsFile).topMargin.value_or(0), 1.2);
}

} // namespace
