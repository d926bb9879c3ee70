#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportDesigner.h"
#include "common/report/ReportObject.h"
#include "common/report/ReportViewer.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "support/FileBytes.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"
#include "support/ui/UiBounds.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <string>

// Report templates a hostile or careless hand left in data/templates, met on the real screen: the clinic's owner
// opens the print window from a visit on the charge page and the designer from the management page. The window
// opens at once on an empty sheet and answers its buttons, a report of thousands of pages prints while the window
// answers, and memory that runs out is told in a box that the person closes. The pictures are kept as
// <size>-<test>-<what>.png.

namespace {

constexpr const char* kOwner = "13800138000";

std::string keptTemplate(const char* file)
{
    const std::string bytes = ReadFileBytes(std::filesystem::path(VANTIRO_REPORT_CORPUS) / file);
    // The first byte chose the fuzz target's reader.
    return bytes.empty() ? bytes : bytes.substr(1);
}

class HostileTemplateScreen : public ScreenClinicFixture
{
protected:
    void TearDown() override
    {
        ReportObject::SetReadHookForTesting(nullptr);
        printTemplateKind = Text();
        ScreenClinicFixture::TearDown();
    }

    // Puts a kept template in place of the three sheets.
    static void useTemplate(const char* keptInput)
    {
        const std::string text = keptTemplate(keptInput);
        for (const char* sheet : {"病历表", "处方笺", "消费单"}) {
            useTemplateText(sheet, text);
        }
    }
    static void useTemplateText(const char* sheet, const std::string& text)
    {
        ASSERT_FALSE(text.empty());
        WriteFileBytes(ProgramFolder::ToNative(ProgramFolder::Path() + Text("data/templates/模版_门诊_") + Text(sheet)
                                               + Text(".grf")),
                       text);
    }

    // Logged in as the owner, 黄文斌's visit picked on the charge page where it is drawn.
    void pickVisit()
    {
        openPageAs(kOwner, "收费");
        ASSERT_FALSE(HasFatalFailure());
        ChargePage& c = PageOf<ChargePage>(*window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 8; }, lookUpPromisedMs()));
        const std::optional<QPoint> row = GridInspector::CellPoint(c.chargeQueueGrid, 3, 0);
        ASSERT_TRUE(row.has_value());
        clickAt(GridInspector::MouseTarget(c.chargeQueueGrid)->mapToGlobal(*row));
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.printButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; },
                                    lookUpPromisedMs()));
    }

    // Clicks the visit's print button where it is drawn; how long the click held the window until the print window
    // was up (nothing when it did not open).
    std::optional<std::chrono::milliseconds> openPrintWindow()
    {
        const auto start = std::chrono::steady_clock::now();
        clickAt(onScreen("按钮EX_收费_打印表").center());
        if (!QTest::qWaitFor([&] { return printWindowUp(); }, 10000)) {
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
    bool printWindowUp() const
    {
        return window->printWindow && window->printWindow->IsOpen() && window->printWindow->Form()->isVisible()
               && window->printWindow->Form()->windowHandle()->isExposed();
    }

    void clickOn(QWidget* widget) { clickAt(widget->mapToGlobal(widget->rect().center())); }

    // The longest step of the window's own work from `act` (run from the event loop) until `done` holds: what the
    // template costs the window, however long a loaded machine keeps it waiting for a processor besides; nothing when
    // it never holds within `limitMs`.
    static std::optional<std::chrono::milliseconds>
    answerTime(const std::function<void()>& act, const std::function<bool()>& done, int limitMs = 10000)
    {
        const std::optional<UiBounds::Stalls> stalls = UiBounds::StallsUntil(done, limitMs, act);
        return stalls ? std::optional(stalls->busy) : std::nullopt;
    }

    // The system's print dialog replaced by one that prints to a PDF file in `folder`, as "print to file" does;
    // `check` ticked where it is drawn and the print button clicked.
    void printTo(const QTemporaryDir& folder, int* printed, QCheckBox* check)
    {
        PrintWindowForm& form = *window->printWindow->Form();
        form.SetCountdownStepForTesting(50);
        form.viewer->SetPrintDialog([&folder, printed](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(folder.filePath(QString::number(++*printed) + QStringLiteral(".pdf")));
            return true;
        });
        clickAt(check->mapToGlobal(check->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor([check] { return check->isChecked(); }, lookUpPromisedMs()));
        clickAt(form.printButton->mapToGlobal(form.printButton->rect().center()));
    }

    // When the kit's message box comes up (it holds the click that opened it), keeps a picture of it, reads its
    // text and clicks its button where it is drawn.
    void answerBoxWhenShown(const std::string& what, std::string* text)
    {
        auto* watch = new QTimer(qApp);
        watch->setInterval(20);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, what, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String(MessageBox::kObjectName) || !box->isVisible()) {
                return;
            }
            watch->stop();
            watch->deleteLater();
            *text = box->windowTitle().toStdString() + "|" + box->text().toStdString();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            shot(what);
            QAbstractButton* ok = box->buttons().front();
            clickAt(ok->mapToGlobal(ok->rect().center()));
        });
        watch->start();
    }
};

} // namespace

// The hostile templates, each put in place of the three sheets: a hundred and a thousand grids of 128,000 cells
// (the designer or the print window froze 9 to 11 s, took 4.4 GB and more and then ended the program), 40 x 40
// sub-reports (the same), charts of 16 series by 400 categories (2.5 s), 50,000 boxes and a page smaller than its
// margins (0.3 s each).
const char* const kHostileTemplates[] = {
    "template-grid-100.bin",
    "template-grid-bomb.bin",
    "template-sub-wide.bin",
    "template-chart-many.bin",
    "template-size-max.bin",
    "template-page-tiny.bin",
};

// Each is refused as a template that cannot be read: the print window opens at once on an empty sheet and its view
// buttons answer within the window's bound; printing goes through.
TEST_F(HostileTemplateScreen, AnUnreadableTemplateLeavesThePrintWindowAnswering)
{
    pickVisit();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* kept : kHostileTemplates) {
        SCOPED_TRACE(kept);
        useTemplate(kept);
        const std::optional<std::chrono::milliseconds> opened =
            answerTime([this] { openPrintWindow(); }, [this] { return printWindowUp(); });
        ASSERT_TRUE(opened.has_value());
        PrintWindowForm& form = *window->printWindow->Form();
        EXPECT_TRUE(form.viewer->Started());
        EXPECT_TRUE(window->printWindow->report.Sections.empty());
        const std::optional<std::chrono::milliseconds> bill =
            answerTime([this, &form] { clickOn(form.viewBillButton); }, [] { return true; });
        ASSERT_TRUE(bill.has_value());
        const std::optional<std::chrono::milliseconds> prescription =
            answerTime([this, &form] { clickOn(form.viewPrescriptionButton); }, [] { return true; });
        ASSERT_TRUE(prescription.has_value());
        std::printf("  %-24s print window %4lld ms, bill %4lld ms, prescription %4lld ms\n",
                    kept,
                    static_cast<long long>(opened->count()),
                    static_cast<long long>(bill->count()),
                    static_cast<long long>(prescription->count()));
        EXPECT_LE(opened->count(), UiBounds::kLongestStallMs);
        EXPECT_LE(bill->count(), UiBounds::kLongestStallMs);
        EXPECT_LE(prescription->count(), UiBounds::kLongestStallMs);
        if (kept == kHostileTemplates[0]) {
            shot("print-window");
        }
        if (kept != std::end(kHostileTemplates)[-1]) {
            form.close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, lookUpPromisedMs()));
        }
    }

    PrintWindowForm& form = *window->printWindow->Form();
    QTemporaryDir folder;
    int printed = 0;
    printTo(folder, &printed, form.printBillCheck);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, 20000));
    EXPECT_EQ(printed, 1);
}

// A template within the budget whose text grows over a page smaller than its margins (thousands of pages of 1 cm): the
// pages go to the printer a few at a time, the window shows that it prints and answers its buttons meanwhile, and
// closing it stops the print there.
TEST_F(HostileTemplateScreen, ManyPagesPrintWhileTheWindowAnswers)
{
    pickVisit();
    ASSERT_FALSE(HasFatalFailure());
    std::string text;
    for (int i = 0; i < 19000; ++i) {
        text += "长";
    }
    // Only the record sheet grows: the bill previewed meanwhile is the usual one, so its click measures how the
    // window answers while the pages go out rather than the layout of thousands of pages.
    useTemplateText("病历表",
                    R"({"format":"vantiro-report","version":1,"title":"长文","sections":[{"height":1,"controls":[)"
                    R"({"type":"staticBox","width":1,"height":1,"canGrow":true,"wordWrap":true,"text":")"
                        + text
                        + R"("}]}],"page":{"paperWidth":5,"paperHeight":5,"leftMargin":10,"topMargin":10,)"
                          R"("rightMargin":10,"bottomMargin":10}})");
    ASSERT_TRUE(openPrintWindow().has_value());
    PrintWindowForm& form = *window->printWindow->Form();
    const size_t pages = form.viewer->Document().Pages().size();
    ASSERT_GT(pages, 2000u);

    QTemporaryDir folder;
    int printed = 0;
    printTo(folder, &printed, form.printRecordCheck);
    ASSERT_FALSE(HasFatalFailure());
    // Pages go out while more are to come, and the window answers all along.
    const std::optional<std::chrono::milliseconds> going = answerTime(
        {},
        [this, &form] {
            // (A print that went out at once has closed the window by now.)
            return window->printWindow->IsOpen() && form.viewer->Printing() && form.viewer->PagesPrinted() > 0;
        },
        30000);
    ASSERT_TRUE(going.has_value());
    // Laying the thousands of pages out is one step of the window's own work, as a preview's is, and the bill's
    // preview another: tens of milliseconds on an idle machine (a sanitizer build), several times that on a loaded
    // one. What is guarded against is the pages printed in one step, which holds the window for over a minute.
    constexpr int kLongestStepMs = 3 * UiBounds::kLongestStallMs;
    EXPECT_LE(going->count(), kLongestStepMs);
    EXPECT_EQ(form.printStatusLabel->text(), QStringLiteral("正在打印......病历表"));
    shot("printing");
    // While the pages go out, a click on a view button is served.
    const std::optional<std::chrono::milliseconds> bill =
        answerTime([this, &form] { clickOn(form.viewBillButton); }, [] { return true; });
    ASSERT_TRUE(bill.has_value());
    std::printf("  %zu pages; the window held at most %lld ms until they went out, the bill previewed in %lld ms "
                "while the record sheet printed\n",
                pages,
                static_cast<long long>(going->count()),
                static_cast<long long>(bill->count()));
    EXPECT_LE(bill->count(), kLongestStepMs);
    ASSERT_TRUE(form.viewer->Printing());
    EXPECT_LT(form.viewer->PagesPrinted(), pages);
    // Closing the window stops the print.
    form.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, lookUpPromisedMs()));
    EXPECT_EQ(printed, 1);
}

// Memory that runs out while a sheet is read is told in a box over the print window; the person closes it and the
// window goes on: the next sheet previews.
TEST_F(HostileTemplateScreen, MemoryThatRunsOutIsToldOverThePrintWindow)
{
    pickVisit();
    ASSERT_FALSE(HasFatalFailure());
    int failing = 1;
    ReportObject::SetReadHookForTesting([&failing] {
        if (failing-- > 0) {
            throw std::bad_alloc();
        }
    });
    std::string box;
    answerBoxWhenShown("memory-box", &box);
    ASSERT_TRUE(openPrintWindow().has_value());
    EXPECT_EQ(box, "打印提示|内存不足，无法显示这张单据，请关闭其他程序后再试");
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, lookUpPromisedMs()));
    PrintWindowForm& form = *window->printWindow->Form();
    EXPECT_FALSE(form.viewer->Started());
    // The box came before the print window, which is on top once it has closed.
    const QPoint bill = form.viewBillButton->mapToGlobal(form.viewBillButton->rect().center());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::topLevelAt(bill) == form.windowHandle(); }, lookUpPromisedMs()));
    clickAt(bill);
    EXPECT_TRUE(form.viewer->Started());
    EXPECT_EQ(window->printWindow->report.Title, Text("模版_门诊_消费单"));
    shot("after-memory-box");
    form.close();
}

// The designer on each unreadable template opens at once on an empty design; memory that runs out while it reads
// one is told in a box, and the designer opens empty too.
TEST_F(HostileTemplateScreen, TheDesignerOpensOnAnUnreadableTemplate)
{
    openPageAs(kOwner, "管理");
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = PageOf<ManagementPage>(*window);
    p.managementTree.SetAttribute(TreeListEx::kAttributeCurrentItem, 5);
    p.managementPages.SetAttribute(TabPanelEx::kCurrentPage, 5);
    p.templateKindNavBar.ChooseButton(1);
    ASSERT_EQ(printTemplateKind, Text("处方笺"));
    const auto designerUp = [this] {
        return window->reportDesigner && window->reportDesigner->IsOpen() && window->reportDesigner->Form()->isVisible()
               && window->reportDesigner->Form()->windowHandle()->isExposed();
    };
    for (const char* kept : kHostileTemplates) {
        SCOPED_TRACE(kept);
        useTemplate(kept);
        const std::optional<std::chrono::milliseconds> opened =
            answerTime([this] { clickAt(onScreen("按钮EX_管理_模版设置_设计模版").center()); }, designerUp);
        ASSERT_TRUE(opened.has_value());
        std::printf("  %-24s designer %4lld ms\n", kept, static_cast<long long>(opened->count()));
        EXPECT_LE(opened->count(), UiBounds::kLongestStallMs);
        EXPECT_TRUE(window->reportDesigner->report.Sections.empty());
        if (kept == kHostileTemplates[0]) {
            shot("designer");
        }
        window->reportDesigner->Form()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->reportDesigner->IsOpen(); }, lookUpPromisedMs()));
    }
    ReportDesignerWindow& designer = *window->reportDesigner;

    ReportObject::SetReadHookForTesting([] { throw std::bad_alloc(); });
    std::string box;
    answerBoxWhenShown("designer-memory-box", &box);
    clickAt(onScreen("按钮EX_管理_模版设置_设计模版").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer.IsOpen(); }, lookUpPromisedMs()));
    ReportObject::SetReadHookForTesting(nullptr);
    EXPECT_EQ(box, "报表设计器|内存不足，无法打开这个模版，请关闭其他程序后再试");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.Form()));
    shot("designer-after-memory-box");
    designer.Form()->close();
}
