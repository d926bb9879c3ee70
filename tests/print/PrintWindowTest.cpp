#include "print/PrintWindow.h"

#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "print/PrintTestSupport.h"
#include "print/PrintWindowForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

class PrintWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrintData = ChargeVisitPrintData();
        MessageBox::SetTestAnswerer([this](const Text& title, const Text& text, const TextArray& /*buttons*/) {
            m_boxes.push_back({title, text});
            return 0;
        });
        m_window.SetPrintTimeForTesting(QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
        // The print dialog of the test: prints each sheet to a PDF of its own, or answers as the test says.
        m_window.SetPrintDialogForTesting([this](QPrinter& printer) {
            m_printedTitles.push_back(m_window.report.Title);
            if (m_onDialog) {
                return m_onDialog(printer);
            }
            printToPdf(printer);
            return true;
        });
    }
    void TearDown() override
    {
        MessageBox::SetTestAnswerer(nullptr);
        PrintData = Text();
    }

    void printToPdf(QPrinter& printer)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        m_pdfs.push_back(m_folder.File("job_" + std::to_string(m_pdfs.size() + 1) + ".pdf"));
        printer.setOutputFileName(m_pdfs.back());
    }
    PrintWindowForm& open()
    {
        m_window.Open();
        EXPECT_TRUE(m_window.IsOpen());
        m_window.Form()->SetCountdownStepForTesting(200);
        return *m_window.Form();
    }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return !m_window.IsOpen(); }, 10000);
    }
    bool waitStatus(PrintWindowForm& form, const QString& text)
    {
        return QTest::qWaitFor([&form, &text] { return form.printStatusLabel->text() == text; }, 10000);
    }

    PrintTestFolder m_folder;
    PrintWindow m_window;
    std::vector<std::pair<Text, Text>> m_boxes;
    std::vector<Text> m_printedTitles;
    std::vector<QString> m_pdfs;
    std::function<bool(QPrinter&)> m_onDialog;
};

} // namespace

TEST_F(PrintWindowTest, OpensWithItsControlsAndPreviewsTheRecordSheet)
{
    PrintWindowForm& form = open();
    EXPECT_FALSE(form.isModal());
    // The design size on a screen that holds it; on a lower one the preview gives up what the screen lacks.
    const int lack = PrintWindowForm::HeightLacking(826, form.screen()->availableGeometry().height(), 1.0);
    EXPECT_EQ(form.size(), QSize(930, 826 - lack));
    const std::vector<std::pair<QWidget*, QString>> texts = {
        {form.viewRecordButton, QStringLiteral("查看病历表")},
        {form.viewPrescriptionButton, QStringLiteral("查看处方笺")},
        {form.viewBillButton, QStringLiteral("查看消费单")},
        {form.viewDecoctionButton, QStringLiteral("查看熬药说明")},
        {form.printButton, QStringLiteral("打印")},
        {form.pageSetupButton, QStringLiteral("页面设置")},
        {form.printerSetupButton, QStringLiteral("打印机设置")},
    };
    for (const auto& [widget, text] : texts) {
        EXPECT_EQ(static_cast<QPushButton*>(widget)->text(), text);
    }
    for (QCheckBox* check :
         {form.printRecordCheck, form.printPrescriptionCheck, form.printDecoctionCheck, form.printBillCheck}) {
        EXPECT_EQ(check->text(), QStringLiteral("选择打印"));
        EXPECT_FALSE(check->isChecked());
    }
    EXPECT_EQ(form.printHintLabel->text(), QStringLiteral("点击打印后会弹出设置窗口"));
    EXPECT_EQ(form.settingsNoteLabel->text(),
              QStringLiteral("此处设置用于特殊需求时设置，请勿随意修改（如需修改请联系客服）"));
    EXPECT_FALSE(form.printStatusLabel->isVisible());
    EXPECT_EQ(form.printButton->geometry(), QRect(715, 15, 200, 30));
    EXPECT_EQ(form.viewer->geometry(), QRect(0, 0, 900, 700 - lack));
    EXPECT_EQ(form.pageSetupButton->geometry(), QRect(815, 792 - lack, 100, 30));
    EXPECT_EQ(form.settingsNoteLabel->geometry(), QRect(149, 792 - lack, 544, 30));

    // For a person to look at: VANTIRO_PRINT_PDFS names a folder that keeps a picture of the window.
    if (const char* keep = std::getenv("VANTIRO_PRINT_PDFS")) {
        form.grab().save(QString::fromUtf8(keep) + QStringLiteral("/print_window.png"));
    }
    ASSERT_TRUE(form.viewer->Started());
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_病历表"));
    EXPECT_TRUE(form.viewer->Document().PageText(0).contains(QStringLiteral("姓名：张秀英")));

    // A second opening neither reloads nor replaces what the open window shows.
    PrintData = Text(R"({"name":"李四"})");
    m_window.Open();
    EXPECT_EQ(&form, m_window.Form());
    EXPECT_EQ(m_window.printRecord.patientName, Text("张秀英"));
}

// A screen of 1080 keeps the window's 826 as laid out; the 768 and 800 screens, less a frame of 40, take the
// difference from its preview.
TEST_F(PrintWindowTest, ALowScreenTakesWhatItLacksFromThePreview)
{
    EXPECT_EQ(PrintWindowForm::HeightLacking(826, 1080, 1.0), 0);
    EXPECT_EQ(PrintWindowForm::HeightLacking(826, 866, 1.0), 0);
    EXPECT_EQ(PrintWindowForm::HeightLacking(826, 865, 1.0), 1);
    EXPECT_EQ(PrintWindowForm::HeightLacking(826, 800, 1.0), 66);
    EXPECT_EQ(PrintWindowForm::HeightLacking(826, 768, 1.0), 98);
    EXPECT_EQ(PrintWindowForm::HeightLacking(1239, 1080, 1.5), 219);
}

TEST_F(PrintWindowTest, DesignSizesFollowTheDisplayScale)
{
    EXPECT_EQ(PrintWindowForm::Scaled(930, 1.5), 1395);
    EXPECT_EQ(PrintWindowForm::Scaled(826, 1.5), 1239);
    EXPECT_EQ(PrintWindowForm::Scaled(715, 1.5), 1073);
    EXPECT_EQ(PrintWindowForm::Scaled(15, 1.5), 23);
    EXPECT_EQ(PrintWindowForm::Scaled(200, 1.5), 300);
    EXPECT_EQ(PrintWindowForm::Scaled(30, 1.5), 45);
}

TEST_F(PrintWindowTest, ViewButtonsReplaceThePreviewAndDecoctionHasNoTemplate)
{
    PrintWindowForm& form = open();
    form.viewBillButton->click();
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_消费单"));
    ASSERT_NE(m_window.freeGrid, nullptr);
    EXPECT_TRUE(form.viewer->Document().PageText(0).contains(QStringLiteral("医生挂号费")));
    form.viewPrescriptionButton->click();
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_处方笺"));
    EXPECT_EQ(m_window.freeGrid->RowCount(), 3);
    form.viewRecordButton->click();
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_病历表"));
    EXPECT_EQ(m_window.freeGrid, nullptr);

    form.viewDecoctionButton->click();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].first, Text("信息:"));
    EXPECT_EQ(m_boxes[0].second, Text("暂时没有熬药说明模版，无法打印"));
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_病历表")) << "the preview is unchanged";
}

// Keys as a person gives them to the window: Enter presses the focused button as Space does, and Escape, from a
// button or the preview, leaves the window as its close button does.
TEST_F(PrintWindowTest, EnterPressesTheFocusedButtonAndEscapeClosesTheWindow)
{
    PrintWindowForm& form = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.viewBillButton->setFocus();
    QTest::keyClick(form.viewBillButton, Qt::Key_Return);
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_消费单"));
    form.viewPrescriptionButton->setFocus();
    QTest::keyClick(form.viewPrescriptionButton, Qt::Key_Enter);
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_处方笺"));
    EXPECT_TRUE(m_window.IsOpen());

    form.viewer->setFocus();
    QWidget* focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(waitClosed());
}

TEST_F(PrintWindowTest, PrintingWithNothingTickedSaysSo)
{
    PrintWindowForm& form = open();
    form.printButton->click();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].first, Text("打印提示"));
    EXPECT_EQ(m_boxes[0].second, Text("   未 选 择 任 何 打 印 目 标 ！（ 注 意 勾 选 ）"));
    EXPECT_FALSE(form.JobRunning());
    EXPECT_TRUE(m_printedTitles.empty());
}

TEST_F(PrintWindowTest, PrintsTheTickedSheetsInOrderCountsDownAndCloses)
{
    PrintWindowForm& form = open();
    form.printBillCheck->setChecked(true);
    form.printRecordCheck->setChecked(true);
    form.printPrescriptionCheck->setChecked(true);
    form.printButton->click();
    // A second click while the job runs starts nothing.
    form.printButton->click();
    ASSERT_TRUE(waitStatus(form, QStringLiteral("打印完成，即将关闭窗口 3")));
    EXPECT_TRUE(form.printStatusLabel->isVisible());
    // The countdown is a notice the size of its text over the preview, not a band across it: the preview
    // shows on both sides of it.
    const QRect notice = form.printStatusLabel->geometry();
    const int textWidth = form.printStatusLabel->fontMetrics().horizontalAdvance(form.printStatusLabel->text());
    EXPECT_GE(notice.width(), textWidth);
    EXPECT_LE(notice.width(), textWidth + 60);
    EXPECT_LE(notice.height(), 3 * form.printStatusLabel->fontMetrics().height());
    ASSERT_TRUE(waitStatus(form, QStringLiteral("打印完成，即将关闭窗口 2")));
    ASSERT_TRUE(waitStatus(form, QStringLiteral("打印完成，即将关闭窗口 1")));
    ASSERT_TRUE(waitClosed());

    EXPECT_EQ(m_printedTitles, (std::vector<Text>{"模版_门诊_病历表", "模版_门诊_处方笺", "模版_门诊_消费单"}));
    ASSERT_EQ(m_pdfs.size(), 3u);
    const std::vector<std::vector<const char*>> expected = {
        {"病历表", "姓名：张秀英", "胃脘胀满三月余，食后尤甚", "打印时间：2026年12月17日 10:00:00"},
        {"处方笺", "党参", "6 g(后下)", "共 7 剂"},
        {"消费单", "针灸治疗", "91.00", "中药材费用", "86.45"},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(PdfPageCount(m_pdfs[i]), 1);
        const std::string text = PdfText(m_pdfs[i]);
        for (const char* piece : expected[i]) {
            EXPECT_NE(WithoutBlanks(text).find(WithoutBlanks(piece)), std::string::npos) << piece << " in\n" << text;
        }
    }

    // Reopening loads the print data of that moment.
    PrintData = Text();
    open();
    EXPECT_EQ(m_window.printRecord.patientName, Text());
}

TEST_F(PrintWindowTest, ACancelledOrFailedSheetIsToldAndTheWindowStays)
{
    PrintWindowForm& form = open();
    form.printRecordCheck->setChecked(true);
    form.printBillCheck->setChecked(true);
    m_onDialog = [this](QPrinter& printer) {
        if (m_printedTitles.size() == 1) {
            return false; // the record sheet's dialog is cancelled
        }
        // The bill goes to a folder that does not exist: the printer cannot start.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_folder.File("missing/folder/bill.pdf"));
        return true;
    };
    form.printButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.JobRunning(); }, 10000));
    EXPECT_EQ(m_printedTitles.size(), 2u) << "a cancelled sheet does not stop the others";
    EXPECT_TRUE(form.printStatusLabel->isVisible());
    EXPECT_EQ(form.printStatusLabel->text(), QStringLiteral("病历表已取消打印，消费单打印失败，请重新打印"));
    QTest::qWait(700);
    EXPECT_TRUE(m_window.IsOpen()) << "no countdown after a sheet that was not printed";

    // Printing again works from the same window.
    m_onDialog = nullptr;
    form.printBillCheck->setChecked(false);
    form.printButton->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(m_pdfs.size(), 1u);
}

TEST_F(PrintWindowTest, ClosingDuringAJobCancelsItAndNothingTouchesTheGoneWindow)
{
    PrintWindowForm& form = open();
    form.printRecordCheck->setChecked(true);
    form.printPrescriptionCheck->setChecked(true);
    // The user closes the window while the first print dialog is open, then confirms the dialog.
    m_onDialog = [this](QPrinter& printer) {
        m_window.Form()->close();
        printToPdf(printer);
        return true;
    };
    form.printButton->click();
    ASSERT_TRUE(waitClosed());
    QTest::qWait(300);
    EXPECT_EQ(m_printedTitles.size(), 1u) << "the job ended with the window";
    EXPECT_EQ(PdfPageCount(m_pdfs[0]), -1) << "the confirmed dialog of a closed window printed nothing";
}

TEST_F(PrintWindowTest, ClosingDuringTheCountdownEndsIt)
{
    PrintWindowForm& form = open();
    form.printRecordCheck->setChecked(true);
    form.printButton->click();
    ASSERT_TRUE(waitStatus(form, QStringLiteral("打印完成，即将关闭窗口 3")));
    form.close();
    ASSERT_TRUE(waitClosed());
    QTest::qWait(800);
    // The next opening is a fresh window with no job.
    PrintWindowForm& again = open();
    EXPECT_FALSE(again.JobRunning());
    EXPECT_FALSE(again.printStatusLabel->isVisible());
}

TEST_F(PrintWindowTest, TheOwnerGoingDuringAJobTakesTheJobWithIt)
{
    auto owner = std::make_unique<PrintWindow>();
    int dialogs = 0;
    owner->SetPrintDialogForTesting([&owner, &dialogs](QPrinter& /*printer*/) {
        ++dialogs;
        owner.reset();
        return true;
    });
    owner->Open();
    owner->Form()->printRecordCheck->setChecked(true);
    owner->Form()->printBillCheck->setChecked(true);
    owner->Form()->printButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&owner] { return !owner; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(PrintWindowTest, OnlyTheDecoctionChoicePrintsNothingAndCloses)
{
    PrintWindowForm& form = open();
    form.printDecoctionCheck->setChecked(true);
    form.printButton->click();
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(m_printedTitles.empty());
}

TEST_F(PrintWindowTest, ANewVisitNeverPrintsBesideTheRecordOfTheLastOne)
{
    open();
    EXPECT_EQ(m_window.printRecord.diagnosis, Text("胃痞病"));
    m_window.Form()->close();
    ASSERT_TRUE(waitClosed());
    // The next visit was picked, its detail has not come yet: its row alone is the print data.
    PrintData = Text(R"({"name":"李四","gender":"0","medical_record_number":"MZ20261217002"})");
    open();
    EXPECT_EQ(m_window.printRecord.patientName, Text("李四"));
    EXPECT_EQ(m_window.printRecord.diagnosis, Text());
    EXPECT_EQ(m_window.printRecord.herbLines, Text());
    const QString page = m_window.Form()->viewer->Document().PageText(0);
    EXPECT_TRUE(page.contains(QStringLiteral("姓名：李四")));
    EXPECT_FALSE(page.contains(QStringLiteral("胃痞病")));
    EXPECT_FALSE(page.contains(QStringLiteral("张秀英")));
}

// Memory that runs out while a sheet is read or laid out is told in a box; the sheet stays empty, the window and the
// program go on, the next sheet previews, and a print job counts the sheet as not printed.
TEST_F(PrintWindowTest, MemoryThatRunsOutIsToldAndTheWindowGoesOn)
{
    int reads = 0;
    int failing = 1;
    ReportObject::SetReadHookForTesting([&] {
        if (reads++ < failing) {
            throw std::bad_alloc();
        }
    });
    PrintWindowForm& form = open();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].first, Text("打印提示"));
    EXPECT_EQ(m_boxes[0].second, Text("内存不足，无法显示这张单据，请关闭其他程序后再试"));
    EXPECT_TRUE(m_window.IsOpen());
    EXPECT_FALSE(form.viewer->Started());
    EXPECT_TRUE(m_window.report.Sections.empty());

    form.viewBillButton->click();
    EXPECT_TRUE(form.viewer->Document().PageText(0).contains(QStringLiteral("医生挂号费")));

    // In a job: the record sheet's reading fails, the bill prints.
    reads = 0;
    form.printRecordCheck->setChecked(true);
    form.printBillCheck->setChecked(true);
    form.printButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.JobRunning(); }, 10000));
    ReportObject::SetReadHookForTesting(nullptr);
    EXPECT_EQ(form.printStatusLabel->text(), QStringLiteral("病历表打印失败，请重新打印"));
    EXPECT_EQ(m_printedTitles, std::vector<Text>{Text("模版_门诊_消费单")});
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_window.IsOpen());
}

// A report of many pages goes to the printer a few pages at a time: the window answers meanwhile, and closing it
// stops the print there.
TEST_F(PrintWindowTest, ManyPagesGoOutAFewAtATimeAndClosingStopsThem)
{
    // The record sheet with a present history long enough for about a hundred pages.
    PrintData = Text(R"({"name":"张秀英"})") + Text("\r\n分割\r\n")
                + Text(R"({"type":"outpatient_2001","state":"1","data":"{\"history_of_present_illness\":\")")
                + Text(std::u16string(150000, u'胀')) + Text(R"(\"}"})");
    PrintWindowForm& form = open();
    ASSERT_GT(form.viewer->Document().Pages().size(), 50u);
    form.printRecordCheck->setChecked(true);
    form.printButton->click();
    // Pages have gone out and more are to come: the window's events ran between them.
    // (A print that went out at once has closed the window by now.)
    ASSERT_TRUE(QTest::qWaitFor(
        [this, &form] { return m_window.IsOpen() && form.viewer->Printing() && form.viewer->PagesPrinted() > 0; },
        10000));
    // A click on a view button is served while the rest go out.
    form.viewBillButton->click();
    EXPECT_EQ(m_window.report.Title, Text("模版_门诊_消费单"));
    EXPECT_TRUE(form.viewer->Printing());
    form.close();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(m_printedTitles.size(), 1u);
}
