#include "common/exui/GridInspector.h"
#include "core/LoginSession.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A doctor adds two fee items to a visit through their search, by clicks where the rows are drawn and typed keys:
// each picked item grows the item grid, and the panels below move down so that the next entry row can be clicked.

namespace {

constexpr const char* kOwner = "13800138000";

class FeeItemsScreen : public ScreenClinicFixture
{
protected:
    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }

    // Where a person clicks the name cell of an item row: the form is scrolled until the row lies in its view's
    // upper half (so the pick list under it fits on the screen), or as far as the form scrolls.
    std::optional<QPoint> itemNamePoint(int row)
    {
        AdvancedGridEx& items = page().fees.itemGrid;
        const QRect view = onScreen("滚动布局框EX_门诊_中间布局");
        std::optional<QPoint> last;
        for (int turn = 0; turn < 40; ++turn) {
            const std::optional<QPoint> at = GridInspector::CellPoint(items, row, 1);
            if (!at) {
                return std::nullopt;
            }
            const QPoint global = GridInspector::MouseTarget(items)->mapToGlobal(*at);
            const bool inView = global.y() > view.top() + 20 && global.y() < view.bottom() - 20;
            if ((inView && global.y() < view.top() + view.height() / 2) || (inView && last == global)) {
                return global;
            }
            last = global;
            // The form is scrolled as its scroll bar would scroll it; scrolling is not what this test is about.
            page().outpatientScrollBox.SendMessage(
                ScrollLayoutBoxEx::kMessageScroll, 0, global.y() > view.center().y() ? 120 : -120, 0, 1);
            QTest::qWait(0);
        }
        return std::nullopt;
    }

    // Clicks the entry row's name cell, types the search and takes a row of the pick list by keys: `downs`
    // presses of Down, then Enter. Gives the name that was picked.
    std::string addItem(int row, const char* search, int downs)
    {
        OutpatientPage& p = page();
        const std::optional<QPoint> at = itemNamePoint(row);
        EXPECT_TRUE(at.has_value());
        if (!at) {
            return {};
        }
        clickAt(*at);
        if (!QTest::qWaitFor([&] { return p.fees.itemEntryEdit.GetVisual() && p.consultation.itemCellRow == row; },
                             10000)) {
            ADD_FAILURE() << "the click on row " << row << " did not open its entry box";
            return {};
        }
        type("编辑框EX_门诊_输入_诊疗项目", search);
        AdvancedGridEx& list = p.fees.itemPickerGrid;
        if (!QTest::qWaitFor([&] { return list.GetVisual() && GridInspector::RowCount(list) > 1 + downs; }, 5000)) {
            ADD_FAILURE() << "no pick list for " << search;
            return {};
        }
        for (int i = 0; i < downs; ++i) {
            pressKey(Qt::Key_Down);
        }
        const std::string chosen = GridInspector::ElementText(list, GridInspector::CurrentRow(list), 0, 0).ToUtf8();
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return GridInspector::RowCount(p.fees.itemGrid) == row + 2; }, lookUpPromisedMs()));
        return chosen;
    }
};

TEST_F(FeeItemsScreen, TwoFeeItemsAreAddedThroughTheirSearch)
{
    showWindow();
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    clickPage(1);
    OutpatientPage& p = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() == 12; }, lookUpPromisedMs()));
    // 何秀珍's visit waits; a click on her row opens it.
    const std::optional<QPoint> visit = GridInspector::CellPoint(p.waitingListGrid, 9, 0);
    ASSERT_TRUE(visit.has_value());
    clickAt(GridInspector::MouseTarget(p.waitingListGrid)->mapToGlobal(*visit));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.inConsultationStamp.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_EQ(p.consultation.currentRecordNumber, Text("MZ20261217010"));

    const std::string first = addItem(1, "推拿", 0);
    ASSERT_FALSE(HasFailure());
    const std::string second = addItem(2, "推拿", 1);
    ASSERT_FALSE(HasFailure());
    const AdvancedGridEx& items = p.fees.itemGrid;
    EXPECT_EQ(GridInspector::ElementText(items, 1, 1, 0).ToUtf8(), first);
    EXPECT_EQ(GridInspector::ElementText(items, 2, 1, 0).ToUtf8(), second);
    EXPECT_FALSE(second.empty());
    // The prescription lies below the item grid's new entry row.
    const QRect grid = onScreen("高级表格EX_门诊_诊疗项目表");
    EXPECT_GE(onScreen("分组框EX_门诊页面_中间_处方区域").top(), grid.bottom());
    shot("two-fee-items");
}

} // namespace
