#include "charge/ChargePage.h"
#include "common/exui/AdvancedGridEx.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/screen/ScreenKeys.h"

#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <string>

// The checkout's figures worked by clicks and keys on the real screen: 找回金额 is worked out only from an amount that
// 完成收费 takes, read as it reads it, and 优惠 of a discount of 10 is nothing saved, "0.00".
// Pictures: <size>-CheckoutFigures-*.png.

namespace {

class CheckoutFigures : public DeskScreenFixture
{
protected:
    // 实收金额 clicked, its text selected whole, taken out and typed anew as a person types: ASCII by keys, the rest as
    // an input method commits it.
    void typeReceived(const char* utf8)
    {
        clickAt(onScreen("编辑框EX_收费_实收金额").center());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Backspace);
        ScreenKeys::Type(QString::fromUtf8(utf8));
        ASSERT_EQ(shown("编辑框EX_收费_实收金额"), utf8);
    }
};

} // namespace

// 应收 84.10 by 微信支付: "1e3", "100。5" and "２0" are no amounts 完成收费 takes, so they show no change (not 915.90,
// 15.90 or -84.10); the press refuses them and sends nothing. An amount it takes shows its change.
TEST_F(CheckoutFigures, TheChangeIsWorkedOutOnlyFromAnAmountTheSettlementTakes)
{
    checkoutByWeChat("100");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "15.90"; }, lookUpPromisedMs()));
    for (const char* typed : {"1e3",
                              "100\xE3\x80\x82"
                              "5",
                              "\xEF\xBC\x92"
                              "0"}) {
        SCOPED_TRACE(typed);
        typeReceived(typed);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "");
        if (std::string(typed) == "1e3") {
            shot("no-change-from-1e3");
        }
        clickAt(onScreen("按钮EX_收费_完成收费").center());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !noticesOver("实收金额只能填写数字，请重新填写！", "分组框EX_26").empty(); },
                            lookUpPromisedMs()));
        EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "");
    }
    EXPECT_TRUE(clinic->Received("outpatient_2002").empty());

    const struct
    {
        const char* typed;
        const char* change;
    } taken[] = {{"84.10", "0.00"}, {"50", "-34.10"}, {" 90 ", "5.90"}, {"", "-84.10"}};
    for (const auto& t : taken) {
        SCOPED_TRACE(t.typed);
        typeReceived(t.typed);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(shown("编辑框EX_收费_找回金额"), t.change);
    }
    typeReceived("100");
    ASSERT_FALSE(HasFatalFailure());
    shot("change-of-100");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return charge().chargePaidStamp.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_EQ(clinic->Received("outpatient_2002").size(), 1U);
    EXPECT_EQ(clinic->Received("outpatient_2002").front()["actual_received_amount"].asString(), "100");
    EXPECT_EQ(clinic->Received("outpatient_2002").front()["unpaid_amount"].asString(), "0.00");
}

// 吴俊杰 pays 50 of 75.69 (折扣 9) and owes 25.69: the checkout opened again takes off nothing at its discount of 10,
// and says so as "0.00", never "-0.00".
TEST_F(CheckoutFigures, ADiscountOfTenSavesNothingAndSaysZero)
{
    // The discount chosen after the amount received changes what is given back.
    checkoutByWeChat("50");
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    typeInto("组合框EX_收费_折扣", "9");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "75.69"; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-25.69");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !c.checkout.checkoutPopup.GetVisual() && shown("标签EX_收费_欠费金额") == "欠费金额：-25.69"
                   && c.chargeDetailGrid.LockCount() == 0;
        },
        lookUpPromisedMs()));

    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("组合框EX_收费_折扣"), "10.0");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "25.69");
    EXPECT_EQ(shown("标签Ex_收费_优惠金额"), "0.00");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-25.69");
    shot("discount-of-ten");
    typeReceived("25.69");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "0.00");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(clinic->Received("outpatient_2002").back()["unpaid_amount"].asString(), "0.00");
}
