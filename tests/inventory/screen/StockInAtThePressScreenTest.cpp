#include "inventory/screen/InventoryScreenFixture.h"
#include "support/screen/ScreenKeys.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>

// 确认入库 books the receipt as its lines show at the press: a quantity or a price typed into the box over its cell and
// not Entered is booked as typed; a figure the press cannot take stops it with the reason, and the clinic is sent
// nothing. Pictures: <size>-StockInAtThePress-*.png.

namespace {

// Which figure of the line is typed last and not Entered.
enum class Left
{
    Quantity,
    Price,
};

struct LeftCase
{
    const char* name;
    Left left;
    const char* quantity;
    const char* unitPrice;
};

class StockInLineSteps : public InventoryScreen
{
protected:
    // The stock-in window opened, 甘草 taken into it, 500 typed and Entered, 40 typed as its price and not Entered.
    void typeLiquoriceLine()
    {
        openStockIn();
        ASSERT_FALSE(HasFatalFailure());
        takeDrug(QStringLiteral("甘草"));
        ASSERT_FALSE(HasFatalFailure());
        ScreenKeys::Type(QStringLiteral("500"));
        ScreenKeys::Press(Qt::Key_Return);
        ScreenKeys::Type(QStringLiteral("40"));
    }

    // The line's quantity clicked where it is drawn and typed over whole, not Entered.
    void retypeQuantity(const char* typed)
    {
        StockInPart& s = page().stockIn;
        clickDrawn(gridElement(s.stockInGrid, 1, StockInPart::kQuantity, 0));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return s.receiptCellEdit.GetVisual() && s.receiptCellEdit.Widget()->hasFocus(); },
                            lookUpPromisedMs()));
        ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
        ScreenKeys::Type(QString::fromUtf8(typed));
        ASSERT_EQ(textOf(s.receiptCellEdit), typed);
    }

    void book() { clickBox("按钮EX_库存_入库_确认入库"); }

    // The booking answered: its box read and closed.
    void waitForBooked()
    {
        StockInPart& s = page().stockIn;
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
        EXPECT_EQ(textOf(s.stockInResultLabel), "恭喜您，药品入库成功！");
    }
};

class StockInAtThePress : public StockInLineSteps, public ::testing::WithParamInterface<LeftCase>
{
};

class StockInRefusedAtThePress : public StockInLineSteps
{
};

} // namespace

// The last figure typed is booked as the line shows it, Entered or not.
TEST_P(StockInAtThePress, AFigureTypedAndNotEnteredIsBookedAsShown)
{
    const LeftCase& c = GetParam();
    typeLiquoriceLine();
    ASSERT_FALSE(HasFatalFailure());
    if (c.left == Left::Quantity) {
        ScreenKeys::Press(Qt::Key_Return);
        retypeQuantity("800");
        ASSERT_FALSE(HasFatalFailure());
    }
    shot(std::string(c.name) + "-typed");
    const size_t receipts = receiptCount();
    book();
    waitForBooked();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(receiptCount(), receipts + 1);
    const Json::Value line = lastReceipt()["lines"][0];
    EXPECT_EQ(TextMember(line, "name"), "甘草");
    EXPECT_EQ(TextMember(line, "inbound_qty"), c.quantity);
    EXPECT_EQ(TextMember(line, "inbound_unit_price"), c.unitPrice);
}

INSTANTIATE_TEST_SUITE_P(Lines,
                         StockInAtThePress,
                         ::testing::Values(LeftCase{"quantity", Left::Quantity, "800", "0.04000"},
                                           LeftCase{"price", Left::Price, "500", "0.04000"}),
                         [](const ::testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.name); });

// A quantity typed that is no number and not Entered: 确认入库 says why and books nothing. Typed again as a number, the
// next press books the receipt: the one booking the clinic received.
TEST_F(StockInRefusedAtThePress, AQuantityThatIsNoNumberStopsThePressAndNothingIsSent)
{
    typeLiquoriceLine();
    ASSERT_FALSE(HasFatalFailure());
    ScreenKeys::Press(Qt::Key_Return);
    retypeQuantity("8OO");
    ASSERT_FALSE(HasFatalFailure());
    const size_t receipts = receiptCount();
    book();
    const std::string refusal = "第1行（甘草）的数量只能填写数字，请重新填写！";
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeHolding(refusal) == refusal; }, lookUpPromisedMs()))
        << "the press said nothing";
    shot("no-number");
    EXPECT_FALSE(page().stockIn.stockInResultBox.GetVisual());

    retypeQuantity("800");
    ASSERT_FALSE(HasFatalFailure());
    book();
    waitForBooked();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u) << "the refused press sent the receipt";
    ASSERT_EQ(receiptCount(), receipts + 1);
    EXPECT_EQ(TextMember(lastReceipt()["lines"][0], "inbound_qty"), "800");
}
