#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>

// The stock-in search answered with a list whose first row nobody can read, as a stock keeper meets it on the real
// screen against the scripted clinic (clicks and keys only): that row is one empty row, and the drugs after it are
// listed and taken. The pictures are <size>-<suite>...-<state>.png.

namespace {

class StockInUnreadableRow : public InventoryScreen
{
};

} // namespace

TEST_F(StockInUnreadableRow, TheDrugsAfterItAreListedAndTaken)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    clickBox(s.stockInSearchHint.GetVisual() ? "标签EX_库存_入库_提示搜索入库药品" : "编辑框EX_库存_入库_入库搜索药品");
    ScreenKeys::Type(QStringLiteral("g"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, lookUpPromisedMs()));
    // The answer to "gc" begins with a row that is no drug at all.
    clinic->PrependToNextData("outpatient_6003", "garbage-row|");
    ScreenKeys::Type(QStringLiteral("c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, lookUpPromisedMs()));
    ASSERT_TRUE(clinicPrinted("无法读取的：outpatient_6003"));

    ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 3) << "the rows after the unreadable one are gone";
    EXPECT_EQ(cellText(s.stockInSearchGrid, 1, 1), "");
    EXPECT_EQ(cellText(s.stockInSearchGrid, 2, 0), "H0003");
    EXPECT_EQ(cellText(s.stockInSearchGrid, 2, 1), "甘草");
    shot("listed");

    doubleClickAt(gridCell(s.stockInSearchGrid, 2, 1));
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kHerbId), "H0003");
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
    EXPECT_TRUE(s.receiptCellEdit.GetVisual());
}
