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
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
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
// Far under the seconds the faults took, far over what the window takes on a loaded sanitizer build.
constexpr std::chrono::milliseconds kAnswersWithin(1500);

std::string keptTemplate(const char* file)
{
    std::ifstream in(std::filesystem::path(VANTIRO_REPORT_CORPUS) / file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    static void useTemplate(const char* keptInput) { useTemplateText(keptTemplate(keptInput)); }
    static void useTemplateText(const std::string& text)
    {
        ASSERT_FALSE(text.empty());
        for (const char* sheet : {"病历表", "处方笺", "消费单"}) {
            const std::filesystem::path path = ProgramFolder::ToNative(
                ProgramFolder::Path() + Text("data/templates/模版_门诊_") + Text(sheet) + Text(".grf"));
            std::ofstream(path, std::ios::binary) << text;
        }
    }

    // Logged in as the owner, 黄文斌's visit picked on the charge page where it is drawn.
    void pickVisit()
    {
        openPageAs(kOwner, "收费");
        ASSERT_FALSE(HasFatalFailure());
        ChargePage& c = PageOf<ChargePage>(*window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 8; }, 10000));
        const std::optional<QPoint> row = GridInspector::CellPoint(c.chargeQueueGrid, 3, 0);
        ASSERT_TRUE(row.has_value());
        clickAt(GridInspector::MouseTarget(c.chargeQueueGrid)->mapToGlobal(*row));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return c.printButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; }, 10000));
    }

    // Clicks the visit's print button where it is drawn; how long the click held the window until the print window
    // was up (nothing when it did not open).
    std::optional<std::chrono::milliseconds> openPrintWindow()
    {
        const auto start = std::chrono::steady_clock::now();
        clickAt(onScreen("按钮EX_收费_打印表").center());
        if (!QTest::qWaitFor([&] { return window->printWindow && window->printWindow->IsOpen(); }, 10000)) {
            return std::nullopt;
        }
        const auto held =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->printWindow->Form()));
        return held;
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
        ASSERT_TRUE(QTest::qWaitFor([check] { return check->isChecked(); }, 2000));
        clickAt(form.printButton->mapToGlobal(form.printButton->rect().center()));
    }

    // How long a click on `button` of the print window held it.
    std::chrono::milliseconds clickTimed(QWidget* button)
    {
        const auto start = std::chrono::steady_clock::now();
        clickAt(button->mapToGlobal(button->rect().center()));
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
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

// A template of a hundred grids of 128,000 cells (the designer or the print window froze 9 s, took 4.4 GB and then
// ended the program) is refused as one that cannot be read: the print window opens at once on an empty sheet, its
// view buttons answer, and printing goes through.
TEST_F(HostileTemplateScreen, AnUnreadableTemplateLeavesThePrintWindowAnswering)
{
    pickVisit();
    ASSERT_FALSE(HasFatalFailure());
    useTemplate("template-grid-100.bin");
    const std::optional<std::chrono::milliseconds> opened = openPrintWindow();
    ASSERT_TRUE(opened.has_value());
    std::printf("  print window opened in %lld ms\n", static_cast<long long>(opened->count()));
    EXPECT_LE(*opened, kAnswersWithin);
    PrintWindowForm& form = *window->printWindow->Form();
    EXPECT_TRUE(form.viewer->Started());
    EXPECT_TRUE(window->printWindow->report.Sections.empty());
    shot("print-window");

    const std::chrono::milliseconds bill = clickTimed(form.viewBillButton);
    std::printf("  the bill previewed in %lld ms\n", static_cast<long long>(bill.count()));
    EXPECT_LE(bill, kAnswersWithin);

    QTemporaryDir folder;
    int printed = 0;
    printTo(folder, &printed, form.printBillCheck);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, 20000));
    EXPECT_EQ(printed, 1);
}

// A template within the budget whose text grows over a page smaller than its margins (some sixty pages of 1 cm;
// the kept input of the kind has thousands): the pages go to the printer a few at a time, the window shows that
// it prints and answers its buttons meanwhile.
TEST_F(HostileTemplateScreen, ManyPagesPrintWhileTheWindowAnswers)
{
    pickVisit();
    ASSERT_FALSE(HasFatalFailure());
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "长";
    }
    useTemplateText(R"({"format":"vantiro-report","version":1,"title":"长文","sections":[{"height":1,"controls":[)"
                    R"({"type":"staticBox","width":1,"height":1,"canGrow":true,"wordWrap":true,"text":")"
                    + text
                    + R"("}]}],"page":{"paperWidth":5,"paperHeight":5,"leftMargin":10,"topMargin":10,)"
                      R"("rightMargin":10,"bottomMargin":10}})");
    ASSERT_TRUE(openPrintWindow().has_value());
    PrintWindowForm& form = *window->printWindow->Form();
    ASSERT_GT(form.viewer->Document().Pages().size(), 50u);

    QTemporaryDir folder;
    int printed = 0;
    printTo(folder, &printed, form.printRecordCheck);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.viewer->Printing(); }, 10000));
    EXPECT_EQ(form.printStatusLabel->text(), QStringLiteral("正在打印......病历表"));
    shot("printing");
    // While the pages go out, a click on a view button is served.
    const std::chrono::milliseconds bill = clickTimed(form.viewBillButton);
    std::printf("  the bill previewed in %lld ms while the record sheet printed\n",
                static_cast<long long>(bill.count()));
    EXPECT_LE(bill, kAnswersWithin);
    EXPECT_TRUE(form.viewer->Printing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, 120000));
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
    PrintWindowForm& form = *window->printWindow->Form();
    EXPECT_FALSE(form.viewer->Started());
    clickAt(form.viewBillButton->mapToGlobal(form.viewBillButton->rect().center()));
    EXPECT_TRUE(form.viewer->Started());
    EXPECT_EQ(window->printWindow->report.Title, Text("模版_门诊_消费单"));
    shot("after-memory-box");
    form.close();
}

// The designer on an unreadable template opens at once on an empty design; memory that runs out while it reads one
// is told in a box, and the designer opens empty too.
TEST_F(HostileTemplateScreen, TheDesignerOpensOnAnUnreadableTemplate)
{
    openPageAs(kOwner, "管理");
    ASSERT_FALSE(HasFatalFailure());
    useTemplate("template-sub-wide.bin");
    ManagementPage& p = PageOf<ManagementPage>(*window);
    p.managementTree.SetAttribute(TreeListEx::kAttributeCurrentItem, 5);
    p.managementPages.SetAttribute(TabPanelEx::kCurrentPage, 5);
    p.templateKindNavBar.ChooseButton(1);
    ASSERT_EQ(printTemplateKind, Text("处方笺"));
    const auto start = std::chrono::steady_clock::now();
    clickAt(onScreen("按钮EX_管理_模版设置_设计模版").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); }, 10000));
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("  designer opened in %lld ms\n", static_cast<long long>(held.count()));
    EXPECT_LE(held, kAnswersWithin);
    ReportDesignerWindow& designer = *window->reportDesigner;
    EXPECT_TRUE(designer.report.Sections.empty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.Form()));
    shot("designer");
    designer.Form()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !designer.IsOpen(); }, 5000));

    ReportObject::SetReadHookForTesting([] { throw std::bad_alloc(); });
    std::string box;
    answerBoxWhenShown("designer-memory-box", &box);
    clickAt(onScreen("按钮EX_管理_模版设置_设计模版").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer.IsOpen(); }, 10000));
    ReportObject::SetReadHookForTesting(nullptr);
    EXPECT_EQ(box, "报表设计器|内存不足，无法打开这个模版，请关闭其他程序后再试");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.Form()));
    shot("designer-after-memory-box");
    designer.Form()->close();
}
