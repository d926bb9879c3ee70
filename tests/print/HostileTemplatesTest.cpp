// Report templates a hostile or careless hand may leave in data/templates, each put in place of all three sheets
// and taken the way the clinic takes its sheets: the print window opened, every sheet previewed and printed, the
// designer opened on it. The templates are the report reader's kept fuzz inputs (tests/fuzz/corpus/report_files,
// whose first byte chooses the reader). Whatever the template, the window answers within the bound and holds
// little memory; no allocation failure ends the program.
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "print/PrintTestSupport.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "support/FileBytes.h"
#include "support/ui/UiBounds.h"

#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the window may hold above what it held before it opened, whatever the template.
constexpr int64_t kMostHeldBytes = 64 << 20;

struct HostileTemplate
{
    const char* name;
    const char* keptInput; // under tests/fuzz/corpus/report_files
    // Read and drawn in full, at the edge of the budget: about a tenth of a second in a plain build, ten times
    // that with AddressSanitizer, whose bound for them is wider still.
    bool atTheBudget = false;
};

// The longest a template may hold the window.
int longestStallMs(const HostileTemplate& kept)
{
    return kept.atTheBudget && UiBounds::kSanitizedBuild ? 3000 : UiBounds::kLongestStallMs;
}

// The name of a kept input is the test's: the reproducers of the hostile templates, and one of ours for scale.
const HostileTemplate kTemplates[] = {
    {"HundredGridsOfAHundredThousandCells", "template-grid-100.bin"},
    {"TenGridsOfAHundredThousandCells", "template-grid-10.bin"},
    {"OneGridOfAHundredThousandCells", "template-grid-one.bin"},
    {"AThousandGridsInFourMebibytes", "template-grid-bomb.bin"},
    {"FortyTimesFortySubReports", "template-sub-wide.bin"},
    {"ChartsOfSixteenSeriesByFourHundred", "template-chart-many.bin"},
    {"FiftyThousandBoxes", "template-size-max.bin"},
    {"APageSmallerThanItsMargins", "template-page-tiny.bin"},
    {"AGridOfSizedRowsAndColumns", "template-grid-sized.bin"},
    {"SubReportsFifteenDeep", "template-sub-deep-15.bin"},
    {"SubReportsFortyDeep", "template-sub-deep-40.bin"},
    {"JsonNestedAHundredThousandDeep", "template-json-deep.bin"},
    // Heavy templates within the budget: every limit reached at once, a chart of 16 series by 400 categories,
    // a box of long text that grows over a page smaller than its margins (1 cm of bands a page).
    {"EveryLimitAtOnce", "template-every-limit.bin", true},
    {"AChartOfSixteenSeriesByFourHundred", "template-full-chart.bin", true},
    {"LongTextOnAPageSmallerThanItsMargins", "template-page-tiny-within-budget.bin", true},
    {"TheProgramsBill", "bill-template.bin"},
};

void PrintTo(const HostileTemplate& kept, std::ostream* out)
{
    *out << kept.keptInput;
}

std::string keptTemplate(const char* file)
{
    const std::string bytes = ReadFileBytes(std::filesystem::path(VANTIRO_REPORT_CORPUS) / file);
    // The first byte chose the template reader.
    return bytes.empty() ? bytes : bytes.substr(1);
}

class HostileTemplateTest : public ::testing::TestWithParam<HostileTemplate>
{
protected:
    void SetUp() override
    {
        PrintData = ChargeVisitPrintData();
        MessageBox::SetTestAnswerer([this](const Text& title, const Text& text, const TextArray& /*buttons*/) {
            m_boxes.push_back(title.ToUtf8() + ": " + text.ToUtf8());
            return 0;
        });
        m_window.SetPrintDialogForTesting([this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_folder.File("job_" + std::to_string(++m_printed) + ".pdf"));
            return true;
        });
        // Once with the program's own sheets, so that what every opening loads once (fonts, styles) is in before
        // the count starts.
        m_window.Open();
        m_window.Form()->close();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window.IsOpen(); }, 5000));
        const std::string hostile = keptTemplate(GetParam().keptInput);
        ASSERT_FALSE(hostile.empty());
        for (const char* sheet : {"病历表", "处方笺", "消费单"}) {
            m_folder.Write(std::string("data/templates/模版_门诊_") + sheet + ".grf", hostile);
        }
        m_heldBefore = UiBounds::LiveHeapBytes();
    }
    void TearDown() override
    {
        if (m_designer.IsOpen()) {
            m_designer.Form()->close();
        }
        if (m_window.IsOpen()) {
            m_window.Form()->close();
        }
        MessageBox::SetTestAnswerer(nullptr);
        PrintData = Text();
        printTemplateKind = Text();
    }

    // Runs `act` from the event loop until `done`, and checks how long the window was held and what it holds.
    void step(const char* what, const std::function<void()>& act, const std::function<bool()>& done)
    {
        SCOPED_TRACE(what);
        const auto stall = UiBounds::LongestStallUntil(done, 120000, act);
        ASSERT_TRUE(stall.has_value());
        EXPECT_LE(stall->count(), longestStallMs(GetParam()));
        const int64_t held = UiBounds::LiveHeapBytes() - m_heldBefore;
        EXPECT_LE(held, kMostHeldBytes) << held / (1 << 20) << " MiB";
        std::printf("  %-28s %6lld ms %8lld MiB\n",
                    what,
                    static_cast<long long>(stall->count()),
                    static_cast<long long>(held / (1 << 20)));
    }

    PrintTestFolder m_folder;
    PrintWindow m_window;
    ReportDesignerWindow m_designer;
    std::vector<std::string> m_boxes;
    int m_printed = 0;
    int64_t m_heldBefore = 0;
};

} // namespace

TEST_P(HostileTemplateTest, ThePrintWindowPreviewsAndPrintsWithinTheBound)
{
    step(
        "open", [this] { m_window.Open(); }, [this] { return m_window.IsOpen(); });
    ASSERT_TRUE(m_window.IsOpen());
    PrintWindowForm& form = *m_window.Form();
    form.SetCountdownStepForTesting(10);
    step(
        "view prescription", [&form] { form.viewPrescriptionButton->click(); }, [] { return true; });
    step(
        "view bill", [&form] { form.viewBillButton->click(); }, [] { return true; });
    step(
        "view record", [&form] { form.viewRecordButton->click(); }, [] { return true; });
    for (QCheckBox* check : {form.printRecordCheck, form.printPrescriptionCheck, form.printBillCheck}) {
        check->setChecked(true);
    }
    // A report of thousands of pages (or, in a slow build, the heaviest sheets) is still going out after a while:
    // the window answered all along, and closing it stops the print.
    const auto enough = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    step(
        "print three sheets",
        [&form] { form.printButton->click(); },
        [this, enough] { return !m_window.IsOpen() || std::chrono::steady_clock::now() > enough; });
    if (!m_window.IsOpen()) {
        EXPECT_EQ(m_printed, 3);
        return;
    }
    EXPECT_TRUE(form.JobRunning());
    step(
        "close while printing", [&form] { form.close(); }, [this] { return !m_window.IsOpen(); });
}

TEST_P(HostileTemplateTest, TheDesignerOpensWithinTheBound)
{
    printTemplateKind = "处方笺";
    step(
        "open designer", [this] { m_designer.Open(); }, [this] { return m_designer.IsOpen(); });
    ASSERT_TRUE(m_designer.IsOpen());
    step(
        "close designer", [this] { m_designer.Form()->close(); }, [this] { return !m_designer.IsOpen(); });
}

INSTANTIATE_TEST_SUITE_P(KeptTemplates,
                         HostileTemplateTest,
                         ::testing::ValuesIn(kTemplates),
                         [](const ::testing::TestParamInfo<HostileTemplate>& info) { return info.param.name; });
