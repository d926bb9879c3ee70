#include "charge/ChargePage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/DeskScreenFixture.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>

// The checkout while its settlement is on its way, worked by clicks and keys on the real screen: 吴俊杰's 84.10 is
// received by 微信支付 and 完成收费 pressed while the clinic is slow to answer. Until the answer the checkout takes no
// typing and no change (the amount received, the method, the discount, its close), and its button says it is
// charging. Another desk had settled the visit meanwhile, so the clinic refuses: the checkout is open still with the
// amount typed, which the cashier edits again. Pictures: <size>-CheckoutHold-*.png.

namespace {

class CheckoutHold : public DeskScreenFixture
{
protected:
    // The visit of the open sheet as the clinic holds it, changed between two requests.
    void settleElsewhere(const std::string& number)
    {
        clinic->Change([&](ClinicState& state) {
            for (Json::Value& visit : state.Data().Root()["visits"]) {
                if (TextMember(visit, "medical_record_number") == number) {
                    visit["reception_status_data"] = "已收";
                }
            }
        });
    }
};

} // namespace

TEST_F(CheckoutHold, ASettlementOnItsWayTakesNoTypingAndARefusalLeavesItToEdit)
{
    checkoutByWeChat("84.10");
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    ASSERT_EQ(shown("编辑框EX_收费_找回金额"), "0.00");
    settleElsewhere(c.chargeRecordNumber.ToUtf8());
    clinic->HoldReplies("outpatient_2002");

    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_完成收费") == "正在收费…"; }, lookUpPromisedMs()))
        << shown("按钮EX_收费_完成收费");

    // Keys into the amount received, after a click into it: it keeps what was sent, and so does the change.
    clickAt(onScreen("编辑框EX_收费_实收金额").center());
    pressKey(Qt::Key_End);
    typeKeys("999");
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("5");
    // The other method, and a discount typed: neither is taken.
    clickMethod(2);
    clickAt(onScreen("组合框EX_收费_折扣").center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("8");
    // Escape and its close: the checkout stays, with what is on its way.
    pressKey(Qt::Key_Escape);
    if (c.checkout.checkoutPopup.GetVisual()) {
        clickAt(onScreen("图片框EX_收费_关闭收费窗口").center());
    }
    const auto changed = [&] {
        return shown("编辑框EX_收费_实收金额") != "84.10" || shown("编辑框EX_收费_找回金额") != "0.00"
               || shown("按钮EX_收费_提示方式") != "微信支付" || shown("标签Ex_收费_优惠金额") != "0.00"
               || !c.checkout.checkoutPopup.GetVisual();
    };
    EXPECT_FALSE(QTest::qWaitFor(changed, 500))
        << "received " << shown("编辑框EX_收费_实收金额") << ", change " << shown("编辑框EX_收费_找回金额")
        << ", method " << shown("按钮EX_收费_提示方式") << ", discount " << shown("标签Ex_收费_优惠金额");
    EXPECT_EQ(clinic->Received("outpatient_2002").size(), 1U);
    shot("settlement-on-its-way");

    // The refusal: the checkout is there to edit, with what was typed.
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shown("按钮EX_收费_完成收费") == "完成收费" && c.checkout.receivedEdit.Widget()->isEnabled()
                   && !c.SettlementPending();
        },
        lookUpPromisedMs()));
    EXPECT_TRUE(c.checkout.checkoutPopup.GetVisual());
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "84.10");
    EXPECT_EQ(shown("按钮EX_收费_提示方式"), "微信支付");
    shot("refused-to-edit");
    typeInto("编辑框EX_收费_实收金额", "100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_实收金额") == "100"; }, lookUpPromisedMs()))
        << shown("编辑框EX_收费_实收金额");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "15.90"; }, lookUpPromisedMs()))
        << shown("编辑框EX_收费_找回金额");
    clickMethod(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == "支付宝"; }, lookUpPromisedMs()));
    shot("edited-again");
}
