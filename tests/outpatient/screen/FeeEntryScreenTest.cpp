#include "charge/ChargePage.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "outpatient/OutpatientPage.h"
#include "print/PrintRecord.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The fee grid's entry row in a doctor's hands, by clicks and keys: a word typed there and never picked from its
// list is no fee item, however the entry is left; after a pick the next entry row is where the doctor sees it; a
// list left open goes with its patient; the grid is as tall as the visit's own rows.

namespace {

// How the doctor leaves the entry row with 推拿 typed and its list open.
enum class Leave
{
    Escape,
    OtherRecordCell,
    OtherPatient,
    SaveAndLeave,
    Finish,
};

const char* name(Leave leave)
{
    switch (leave) {
    case Leave::Escape:
        return "escape";
    case Leave::OtherRecordCell:
        return "record-cell";
    case Leave::OtherPatient:
        return "other-patient";
    case Leave::SaveAndLeave:
        return "save-and-leave";
    case Leave::Finish:
        return "finish";
    }
    return "";
}

class FeeEntryScreen : public OutpatientScreenFixture
{
protected:
    ChargePage& charge() const { return PageOf<ChargePage>(*window); }

    // Where row `row` of the fee grid lies on the screen.
    QRect itemRowOnScreen(int row)
    {
        AdvancedGridEx& grid = page().fees.itemGrid;
        const QPoint at = cellOnScreen(grid, row, 1);
        const int height = GridInspector::RowHeight(grid, row);
        const QWidget* target = GridInspector::MouseTarget(grid);
        const int top = at.y() - (target->mapFromGlobal(at).y() - row * FeeItemPart::kRowHeight);
        return {target->mapToGlobal(QPoint(0, 0)).x(), top, target->width(), height};
    }

    // Whether all of `rect`, from its top to its foot, lies in the form's view.
    bool inView(const QRect& rect) const
    {
        return rect.top() >= formView().top() && rect.bottom() <= formView().bottom();
    }

    // Clicks the fee grid's row `row` where its name is drawn (the form turned until it is in view) and waits for
    // the entry box there.
    void clickItemRow(int row)
    {
        OutpatientPage& p = page();
        scrollFormTo([&] { return itemRowOnScreen(row); }, "the fee row");
        clickAt(cellOnScreen(p.fees.itemGrid, row, 1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return p.fees.itemEntryEdit.GetVisual() && p.fees.itemEntryEdit.Widget()->hasFocus(); },
            lookUpPromisedMs()))
            << "the click on row " << row << " did not open its entry box";
    }

    // 医生挂号费 taken with Enter from the list of 挂号 on the empty row; the keys then wait on the next empty row.
    void pickRegistration()
    {
        OutpatientPage& p = page();
        clickItemRow(1);
        ASSERT_FALSE(HasFatalFailure());
        feeSearchShown("挂号");
        ASSERT_FALSE(HasFatalFailure());
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return GridInspector::RowCount(p.fees.itemGrid) == 3 && p.consultation.itemCellRow == 2
                       && p.fees.itemEntryEdit.Widget()->hasFocus();
            },
            lookUpPromisedMs()));
        ASSERT_EQ(GridInspector::ElementText(p.fees.itemGrid, 1, 1, 0).ToUtf8(), "医生挂号费");
    }

    // Writes a module's text: a click on its cell, the text typed, the symptom panel closed as a person does.
    void writeModule(const char* caption, const char* text)
    {
        OutpatientPage& p = page();
        AdvancedGridEx& modules = p.form.recordModuleGrid;
        int row = -1;
        for (int r = 0; r < GridInspector::RowCount(modules); ++r) {
            if (GridInspector::ElementText(modules, r, 0, 0) == Text(caption)) {
                row = r;
            }
        }
        ASSERT_GE(row, 0) << caption;
        scrollFormTo([&] { return QRect(cellOnScreen(modules, row, 1), QSize(1, 1)); }, caption);
        clickAt(cellOnScreen(modules, row, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.recordModuleEdit.Widget()->hasFocus(); }, lookUpPromisedMs()))
            << caption;
        typeText(text);
        if (p.form.symptomPickPanel.GetVisual()) {
            clickAt(onScreen("按钮Ex_门诊_关闭辅助输入").center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !p.form.symptomPickPanel.GetVisual(); }, lookUpPromisedMs()));
        }
    }

    // Clicks the text of the lowest record module drawn in the form's view and clear of the open pick list, as a
    // person reaches for the record while the list is still open: where the list lies over the modules, the form
    // is first turned back by the wheel until one shows below it.
    void clickFreeModuleCell()
    {
        OutpatientPage& p = page();
        AdvancedGridEx& modules = p.form.recordModuleGrid;
        const QRect view = formView();
        const QRect list = onScreen("高级表格EX_门诊_搜索诊疗项目表");
        for (int notch = 0; notch < 10; ++notch) {
            for (int row = GridInspector::RowCount(modules) - 1; row >= 0; --row) {
                const std::optional<QPoint> cell = GridInspector::CellPoint(modules, row, 1);
                const QPoint at = cell ? GridInspector::MouseTarget(modules)->mapToGlobal(*cell) : QPoint(-1, -1);
                if (view.contains(at) && !list.contains(at)) {
                    clickAt(at);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.recordModuleEdit.Widget()->hasFocus(); },
                                                lookUpPromisedMs()));
                    return;
                }
            }
            wheelAt(QPoint(view.right() - 17, view.bottom() - 20), -1);
        }
        FAIL() << "no record module is drawn clear of the list";
    }

    // Clicks the first button of the kit's message box where it is drawn, once the box is up (it holds the click
    // that opened it).
    void confirmWhenAsked()
    {
        auto* watch = new QTimer(qApp);
        watch->setInterval(20);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
            auto* box = MessageBox::Front();
            if (box == nullptr || box->objectName() != QLatin1String(MessageBox::kObjectName) || !box->isVisible()) {
                return;
            }
            watch->stop();
            watch->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            const QAbstractButton* confirm = box->buttons().front();
            clickAt(confirm->mapToGlobal(confirm->rect().center()));
        });
        watch->start();
    }

    // The fee items of the last record of `type` the clinic received (waiting for it).
    std::string sentFeeItems(const char* type, size_t before)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return clinic->Received(type).size() > before; }, lookUpPromisedMs()))
            << "no " << type << " reached the clinic";
        const std::vector<Json::Value> received = clinic->Received(type);
        if (received.size() <= before) {
            return {};
        }
        JsonObject record;
        EXPECT_TRUE(record.Parse(Text::FromUtf8(received.back()["data"].asString())));
        return record.GetString("project_1").ToUtf8();
    }

    // 推拿 typed on the next empty row after a pick shows in the entry while its list is open; left unpicked that
    // way it is in no request the clinic receives, and a finished visit shows and prints only the picked item.
    void leaveUnpicked(Leave leave);
};

void FeeEntryScreen::leaveUnpicked(Leave leave)
{
    const std::string what = std::string("unpicked-") + name(leave);
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    if (leave == Leave::Finish) {
        writeModule("主诉", "腰背酸痛一周");
        writeModule("诊断", "腰痛（寒湿证）");
        ASSERT_FALSE(HasFatalFailure());
    }
    pickRegistration();
    ASSERT_FALSE(HasFatalFailure());
    feeSearchShown("推拿");
    ASSERT_FALSE(HasFatalFailure());
    // While the list is open the doctor reads the word typed on the entry row.
    EXPECT_EQ(shown("编辑框EX_门诊_输入_诊疗项目"), "推拿");
    EXPECT_TRUE(onScreen("编辑框EX_门诊_输入_诊疗项目").intersects(itemRowOnScreen(2)));
    shot(what + "-list-open");

    const size_t saves = clinic->Received("outpatient_1009").size();
    const size_t finishes = clinic->Received("outpatient_1007").size();
    switch (leave) {
    case Leave::Escape:
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !p.fees.itemPickerGrid.GetVisual() && !p.fees.itemEntryEdit.GetVisual(); },
                            lookUpPromisedMs()));
        break;
    case Leave::OtherRecordCell:
        clickFreeModuleCell();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.fees.itemEntryEdit.GetVisual(); }, lookUpPromisedMs()));
        shot(what + "-left");
        writeModule("主诉", "腰背酸痛一周");
        writeModule("诊断", "腰痛（寒湿证）");
        ASSERT_FALSE(HasFatalFailure());
        break;
    case Leave::OtherPatient:
        openVisit(kLinWanqing, "MZ20261217011");
        ASSERT_FALSE(HasFatalFailure());
        // No list of the last patient is left drawn over the form or beside it.
        EXPECT_FALSE(p.fees.itemPickerGrid.GetVisual());
        EXPECT_FALSE(p.fees.itemPickerGrid.Widget()->isVisible());
        EXPECT_FALSE(p.fees.itemEntryEdit.GetVisual());
        break;
    case Leave::SaveAndLeave:
    case Leave::Finish:
        break;
    }
    const int rows = GridInspector::RowCount(p.fees.itemGrid);
    if (leave != Leave::OtherRecordCell) {
        shot(what + "-left");
    }
    if (leave != Leave::OtherPatient) {
        // The word is no row of the grid: the picked item and the empty entry row.
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(GridInspector::ElementText(p.fees.itemGrid, 2, 1, 0).ToUtf8(), "");
        EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText().ToUtf8(), "30.00");
    }

    std::string sent;
    if (leave == Leave::OtherPatient) {
        sent = sentFeeItems("outpatient_1009", saves);
    } else if (leave == Leave::Escape || leave == Leave::SaveAndLeave) {
        confirmWhenAsked();
        clickAt(onScreen("按钮EX_门诊_保存退出接诊").center());
        sent = sentFeeItems("outpatient_1009", saves);
    } else {
        clickAt(onScreen("按钮EX_门诊_完成接诊").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.finishConfirmBox.GetVisual(); }, lookUpPromisedMs()));
        // Neither the word nor its list stays drawn over the visit being finished.
        EXPECT_FALSE(p.fees.itemEntryEdit.GetVisual());
        EXPECT_FALSE(p.fees.itemPickerGrid.GetVisual());
        shot(what + "-finish-asked");
        clickAt(onScreen("按钮EX_门诊_提示框_确认完成接诊").center());
        sent = sentFeeItems("outpatient_1007", finishes);
    }
    EXPECT_NE(sent.find("医生挂号费"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("推拿"), std::string::npos) << sent;
    if (leave == Leave::Finish || leave == Leave::OtherRecordCell) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.awaitingPaymentStamp.GetVisual(); }, lookUpPromisedMs()));
    }
    shot(what + "-sent");
    if (leave != Leave::OtherRecordCell && leave != Leave::Finish) {
        return;
    }

    // The charge desk lists and prints the visit's one item, nothing of the word.
    ASSERT_TRUE(QTest::qWaitFor([&] { return visitStatus("MZ20261217010") == "待收"; }, lookUpPromisedMs()));
    clickPage(2);
    ChargePage& c = charge();
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < GridInspector::RowCount(c.chargeQueueGrid); ++r) {
                if (GridInspector::ElementText(c.chargeQueueGrid, r, 0, 0) == Text("何秀珍")) {
                    row = r;
                }
            }
            return row >= 0;
        },
        lookUpPromisedMs()));
    clickAt(cellOnScreen(c.chargeQueueGrid, row, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.chargeDetailGrid.LockCount() == 0 && GridInspector::RowCount(c.chargeDetailGrid) == 2; },
        lookUpPromisedMs()))
        << GridInspector::RowCount(c.chargeDetailGrid) << " charge lines";
    EXPECT_EQ(GridInspector::ElementText(c.chargeDetailGrid, 1, 2, 0).ToUtf8(), "医生挂号费");
    shot(what + "-charge-sheet");
    const PrintRecord printed = PrintRecord::FromPrintData(PrintData, Text());
    EXPECT_TRUE(printed.feeItems.Contains(Text("医生挂号费"))) << printed.feeItems.ToUtf8();
    EXPECT_FALSE(PrintData.Contains(Text("推拿"))) << PrintData.ToUtf8();
}

TEST_F(FeeEntryScreen, AWordLeftByEscapeIsNoFeeItem)
{
    leaveUnpicked(Leave::Escape);
}

TEST_F(FeeEntryScreen, AWordLeftForARecordModuleIsNoFeeItem)
{
    leaveUnpicked(Leave::OtherRecordCell);
}

TEST_F(FeeEntryScreen, AWordLeftForAnotherPatientIsNoFeeItemAndItsListGoesWithIt)
{
    leaveUnpicked(Leave::OtherPatient);
}

TEST_F(FeeEntryScreen, AWordLeftBySavingIsNoFeeItem)
{
    leaveUnpicked(Leave::SaveAndLeave);
}

TEST_F(FeeEntryScreen, AWordLeftByFinishingIsNoFeeItemOnTheChargeSheet)
{
    leaveUnpicked(Leave::Finish);
}

// The doctor turns the form just until the empty fee row shows at the view's foot and takes an item with Enter:
// the next empty row, where the keys now go, is inside the view, and what is typed there searches in sight.
TEST_F(FeeEntryScreen, TheRowThatTakesTheKeysAfterAPickIsInView)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const QRect view = formView();
    // As the form's scroll bar would turn it: the row's foot a few pixels above the view's (as far as it turns).
    const QRect before = itemRowOnScreen(1);
    p.outpatientScrollBox.SendMessage(
        ScrollLayoutBoxEx::kMessageScroll, 0, before.bottom() - (view.bottom() - 4), 0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inView(itemRowOnScreen(1)); }, lookUpPromisedMs()));
    clickAt(cellOnScreen(p.fees.itemGrid, 1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.fees.itemEntryEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    feeSearchShown("挂号");
    ASSERT_FALSE(HasFatalFailure());
    shot("fee-pick-at-foot-list");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GridInspector::RowCount(p.fees.itemGrid) == 3 && p.fees.itemEntryEdit.Widget()->hasFocus(); },
        lookUpPromisedMs()));
    const QRect entry = onScreen("编辑框EX_门诊_输入_诊疗项目");
    shot("fee-pick-at-foot-next-row");
    EXPECT_TRUE(inView(entry)) << "the entry at " << entry.top() << ".." << entry.bottom()
                               << " is outside the form's view " << view.top() << ".." << view.bottom();
    const QRect row = itemRowOnScreen(2);
    EXPECT_TRUE(inView(row)) << "row 2 at " << row.top() << ".." << row.bottom() << ", the view " << view.top() << ".."
                             << view.bottom();
    // What the doctor types next searches on that row, with its list on the screen.
    feeSearchShown("针灸");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(workArea().contains(onScreen("高级表格EX_门诊_搜索诊疗项目表")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.fees.itemGrid) == 4; }, lookUpPromisedMs()));
    EXPECT_EQ(GridInspector::ElementText(p.fees.itemGrid, 2, 1, 0).ToUtf8(), "针灸");
    EXPECT_TRUE(inView(onScreen("编辑框EX_门诊_输入_诊疗项目")));
}

// The fee grid is as tall as the rows of the visit shown, with the prescription right under it: after five items
// are taken, after the page is left and entered again (laid out anew), and for the next visit with none.
TEST_F(FeeEntryScreen, TheFeeGridFitsTheRowsOfTheVisitShown)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const auto expectFits = [&](const std::string& when, int rows) {
        ASSERT_EQ(GridInspector::RowCount(p.fees.itemGrid), rows) << when;
        scrollFormTo("高级表格EX_门诊_诊疗项目表");
        shot("fee-grid-" + when);
        const QRect grid = onScreen("高级表格EX_门诊_诊疗项目表");
        const QRect area = onScreen("分组框EX_门诊页面_中间_诊疗项目区域");
        EXPECT_EQ(grid.height(), rows * FeeItemPart::kRowHeight) << when;
        EXPECT_EQ(area.height(), grid.height() + FeeItemPart::kAreaExtra) << when;
        EXPECT_LE(onScreen("分组框EX_门诊页面_中间_处方区域").top() - area.bottom(), 11) << when;
    };
    const auto enterAgain = [&] {
        clickPage(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.outpatientScrollBox.Widget()->isVisible(); }, lookUpPromisedMs()));
        clickPage(1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return p.outpatientScrollBox.Widget()->isVisible() && p.waitingListGrid.LockCount() == 0; },
            lookUpPromisedMs()));
    };
    pickRegistration();
    ASSERT_FALSE(HasFatalFailure());
    int rows = 3;
    for (const char* search : {"针灸", "艾灸", "推拿", "拔罐"}) {
        feeSearchShown(search);
        ASSERT_FALSE(HasFatalFailure());
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return GridInspector::RowCount(p.fees.itemGrid) == rows + 1; }, lookUpPromisedMs()))
            << search;
        ++rows;
    }
    expectFits("many", rows);
    enterAgain();
    ASSERT_FALSE(HasFatalFailure());
    expectFits("many-entered-again", rows);

    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    expectFits("after-many", 2);
    enterAgain();
    ASSERT_FALSE(HasFatalFailure());
    expectFits("after-many-entered-again", 2);
}

} // namespace
