#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>

// The figures of a stock-in receipt, typed by a stock keeper on the real screen against the scripted clinic (clicks
// and keys only): a line's amount and the totals are worked out only from a quantity and a price that 确认入库 takes,
// read as it reads them. The pictures are <size>-StockInFigures...-<state>.png.

namespace {

class StockInFigures : public InventoryScreen
{
protected:
    // The cell of that line and column clicked where it is drawn, its text typed over and taken with Enter; the entry
    // then moves on (from the quantity to the price), or closes.
    void retype(int row, int column, const QString& typed)
    {
        StockInPart& s = page().stockIn;
        clickAt(gridCell(s.stockInGrid, row, column));
        ASSERT_TRUE(s.receiptCellEdit.GetVisual());
        ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
        ScreenKeys::Type(typed);
        ScreenKeys::Press(Qt::Key_Return);
    }

    std::string line(int row, int column) const { return cellText(page().stockIn.stockInGrid, row, column); }
    std::string quantityTotal() const { return textOf(page().stockIn.receiptQuantityLabel); }
    std::string amountTotal() const { return textOf(page().stockIn.receiptTotalLabel); }
};

} // namespace

// 甘草 500 g at 40 (20.00), then 当归 with a quantity of "1e3" and, put right, a price of "３0" (a full-width 3):
// neither text makes an amount or a total, and 确认入库 refuses them; typed as numbers they make them, and are booked.
TEST_F(StockInFigures, ALineTheBookingRefusesMakesNoAmountAndNoTotal)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    addLine(QStringLiteral("甘草"), QStringLiteral("500"), QStringLiteral("40"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(amountTotal(), "入库单总金额：20.00 元");

    addLine(QStringLiteral("当归"), QStringLiteral("1e3"), QStringLiteral("30"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(line(2, StockInPart::kName), "当归");
    EXPECT_EQ(line(2, StockInPart::kQuantity), "1e3");
    EXPECT_EQ(line(2, StockInPart::kAmount), "");
    EXPECT_EQ(line(2, StockInPart::kStock), "6474");
    EXPECT_EQ(line(1, StockInPart::kAmount), "20.00");
    EXPECT_EQ(quantityTotal(), "数量：-");
    EXPECT_EQ(amountTotal(), "入库单总金额：-");
    shot("quantity-refused");

    retype(2, StockInPart::kQuantity, QStringLiteral("1000"));
    ASSERT_FALSE(HasFatalFailure());
    retype(2, StockInPart::kPurchasePrice, QStringLiteral("３0"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(line(2, StockInPart::kStock), "6474(+1000)");
    EXPECT_EQ(line(2, StockInPart::kAmount), "");
    EXPECT_EQ(quantityTotal(), "数量：1500.00");
    EXPECT_EQ(amountTotal(), "入库单总金额：-");
    shot("price-refused");

    clickBox("按钮EX_库存_入库_确认入库");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return noticeHolding("第2行（当归）的进价只能填写数字") != ""; }, lookUpPromisedMs()));
    EXPECT_TRUE(clinic->Received("outpatient_6004").empty());

    retype(2, StockInPart::kPurchasePrice, QStringLiteral("30"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(line(2, StockInPart::kAmount), "30.00");
    EXPECT_EQ(quantityTotal(), "数量：1500.00");
    EXPECT_EQ(amountTotal(), "入库单总金额：50.00 元");
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().stockIn.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1U);
    const Json::Value receipt = lastReceipt();
    EXPECT_EQ(TextMember(receipt, "inbound_quantity"), "1500.00");
    EXPECT_EQ(TextMember(receipt, "inbound_total_amount"), "50.00 元");
    ASSERT_EQ(receipt["lines"].size(), 2U);
    EXPECT_EQ(TextMember(receipt["lines"][1], "inbound_qty"), "1000");
    EXPECT_EQ(TextMember(receipt["lines"][1], "inbound_amount"), "30.00");
}
