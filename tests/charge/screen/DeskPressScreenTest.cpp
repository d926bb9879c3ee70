#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "charge/screen/LoopbackChargeScreenFixture.h"
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

// The charge desk and the pharmacy against a clinic that is slow to answer or drops the connection, worked by
// clicks and keys on the real screen: a settlement or a dispensing goes once per press however often the button is
// pressed while its reply is on its way, and one whose reply is lost is told as of unknown result, with the charge
// queue showing what the clinic did. Pictures: <size>-DeskPress...-<state>.png.

namespace {

class DeskPressScreen : public DeskScreenFixture
{
protected:
    // 吴俊杰's visit (84.10) in the checkout, 微信支付 chosen and the whole bill typed as received.
    void checkoutByWeChat()
    {
        DeskScreenFixture::checkoutByWeChat("84.10");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "0.00"; }, lookUpPromisedMs()));
    }

    // 赵丽华's visit in the checkout, paid from her first package (针灸, 2 uses) by one use.
    void checkoutFromPackage()
    {
        ChargePage& c = charge();
        openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 7);
        ASSERT_FALSE(HasFatalFailure());
        openCheckout();
        ASSERT_FALSE(HasFatalFailure());
        clickMethod(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.packageCombo.ItemCount() == 2; }, lookUpPromisedMs()));
        choosePackage(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "2（+0）"; }, lookUpPromisedMs()));
        typeInto("编辑框EX_收费_实收金额", "1");
    }

    // 朱永康's paid visit on the pharmacy page, its dispensing confirmation open.
    void confirmDispensing()
    {
        PharmacyPage& p = pharmacy();
        openVisit(3, p.pharmacyQueueGrid, p.pharmacyDetailGrid, 5);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispenseButton.GetVisual(); }, lookUpPromisedMs()));
        clickAt(onScreen("按钮EX_药房_发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    }
};

enum class Desk
{
    SettleByMethod,
    SettleFromPackage,
    Dispense,
};

// A button that sends a storing request, pressed three times while the clinic holds its reply back.
struct HeldCase
{
    const char* name;
    Desk desk;
    const char* type;
    // The presses are Enter, which the dispensing confirmation takes as its first button.
    bool enter;
};

void PrintTo(const HeldCase& held, std::ostream* out)
{
    *out << held.name;
}

class HeldReplyScreen : public DeskPressScreen, public testing::WithParamInterface<HeldCase>
{
};

} // namespace

// The clinic acts on the first press at once and keeps its reply back: the presses after it, 0.7 s apart as a
// cashier who sees nothing happen presses again, send nothing; the reply once it comes is taken as ever.
TEST_P(HeldReplyScreen, ThreePressesWhileTheReplyIsHeldSendOne)
{
    const HeldCase& held = GetParam();
    const char* button = "按钮EX_收费_完成收费";
    switch (held.desk) {
    case Desk::SettleByMethod:
        checkoutByWeChat();
        break;
    case Desk::SettleFromPackage:
        checkoutFromPackage();
        break;
    case Desk::Dispense:
        confirmDispensing();
        button = "按钮EX_药房_提示框_确认发药";
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies(held.type);
    const auto press = [&] {
        if (held.enter) {
            pressKey(Qt::Key_Return);
        } else {
            clickAt(onScreen(button).center());
        }
    };
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    for (int again = 0; again < 2; ++again) {
        // The spacing of the presses is what is tested here, not a wait for an outcome.
        QTest::qWait(700);
        press();
    }
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(held.type).size(), 1U);

    clinic->ReleaseHeld();
    if (held.desk == Desk::Dispense) {
        PharmacyPage& p = pharmacy();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual() && !p.confirmBox.GetVisual(); },
                                    lookUpPromisedMs()));
        EXPECT_FALSE(p.dispenseButton.GetVisual());
    } else {
        ChargePage& c = charge();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && !c.checkout.checkoutPopup.GetVisual(); },
                            lookUpPromisedMs()));
        EXPECT_FALSE(c.SettlementPending());
    }
    EXPECT_EQ(clinic->Received(held.type).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(OneRequestPerPress,
                         HeldReplyScreen,
                         testing::Values(HeldCase{"settle_by_wechat", Desk::SettleByMethod, "outpatient_2002", false},
                                         HeldCase{
                                             "settle_from_package", Desk::SettleFromPackage, "outpatient_2002", false},
                                         HeldCase{"dispense_by_clicks", Desk::Dispense, "outpatient_3002", false},
                                         HeldCase{"dispense_by_enter", Desk::Dispense, "outpatient_3002", true}),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// The clinic settles 吴俊杰's visit and the connection drops before its reply: the cashier is told that the result
// is unknown and sent to the charge queue, which shows the visit settled once the desk has reconnected; nothing goes
// to the clinic again without a new press, and the checkout is not offered for the settled visit.
TEST_F(DeskPressScreen, ASettlementWhoseReplyIsLostIsToldUnknownAndTheQueueShowsItSettled)
{
    checkoutByWeChat();
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    clinic->DropConnectionInsteadOfReply("outpatient_2002");

    // The box is modal: it is read, pictured and answered by a click on its button from within its own loop.
    std::string title;
    std::string text;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QMessageBox* box = BoxAnswerer::OpenBox();
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed() || !title.empty()) {
            return;
        }
        title = box->windowTitle().toStdString();
        text = box->text().toStdString();
        shot("result-unknown");
        const QAbstractButton* ok = box->buttons().front();
        clickAt(ok->mapToGlobal(ok->rect().center()));
    });
    watch.start();
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !title.empty() && BoxAnswerer::OpenBox() == nullptr; }, lookUpPromisedMs()))
        << "no box told the result";
    watch.stop();
    EXPECT_EQ(title, "操作结果未知");
    EXPECT_NE(text.find("收费的结果未知"), std::string::npos) << text;
    EXPECT_NE(text.find("收费列表"), std::string::npos) << text;
    EXPECT_EQ(text.find("重试"), std::string::npos) << text;
    // The queue is in view, not behind the checkout and its cover.
    EXPECT_FALSE(c.checkout.checkoutPopup.GetVisual());
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());
    // What the cashier chose and typed is kept.
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "84.10");
    EXPECT_EQ(shown("按钮EX_收费_提示方式"), "微信支付");
    EXPECT_EQ(clinic->Received("outpatient_2002").size(), 1U);

    // Reconnected (the watchdog tries every 5 s), the queue shows the visit as the clinic holds it: settled, and
    // its sheet offers the refund, not a second charge.
    AdvancedGridEx& queue = c.chargeQueueGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return queue.GetItemCount() == 8 && GridInspector::ElementText(queue, 6, 0, 3) == Text("已收"); }, 20000))
        << GridInspector::ElementText(queue, 6, 0, 3).ToUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && !c.checkoutButton.GetVisual(); },
                                lookUpPromisedMs()));
    EXPECT_TRUE(c.refundButton.GetVisual());
    // The open visit's row stays marked in the queue it was picked in.
    EXPECT_EQ(GridInspector::CurrentRow(queue), 6);
    EXPECT_EQ(visitStatus("MZ20261217007"), "已收");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_2002").size(), 1U);
    shot("result-unknown-queue");
}

namespace {

// The charge desk against the loopback server, which answers only what the test sends: a clinic that never answers
// a settlement, and then says it took none.
class SilentClinicScreen : public LoopbackChargeScreenFixture
{
};

} // namespace

// No reply comes to a settlement within the bound: the cashier is told that its result is unknown and sees the queue.
// The clinic's queue and sheet show the visit unpaid still, so 收费 brings the checkout back as the cashier left it,
// method and amount, and a new press, once the cashier has confirmed that the first may yet be done, sends the
// settlement again.
TEST_F(SilentClinicScreen, AnUnansweredSettlementKeepsWhatTheCashierTyped)
{
    PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    openUnpaidSheet();
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    fillCheckout(2, "支付宝", "90");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "5.90"; }, lookUpPromisedMs()));

    // The desk asks for the queue and the sheet again; the clinic shows the visit unpaid.
    std::vector<std::string> told;
    settleUnanswered(told);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find("收费的结果未知"), std::string::npos) << told.front();
    EXPECT_FALSE(c.checkout.checkoutPopup.GetVisual());
    ASSERT_TRUE(c.checkoutButton.GetVisual());

    const size_t at = server.FrameCount();
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(shown("按钮EX_收费_提示方式"), "支付宝");
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "90");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "5.90");
    shot("checkout-kept");
    // The settlement sent again is answered in time, however loaded the machine.
    PressGuard::SetReplyBound(std::chrono::minutes(1));
    const BoxAnswerer repeat(*this, "确定");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    const std::optional<JsonObject> again = waitForRequest("outpatient_2002", at);
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(repeat.Texts().size(), 1U);
    EXPECT_NE(repeat.Texts().front().find("确定要再收费吗？"), std::string::npos) << repeat.Texts().front();
    // Its own reply, before the bound: the checkout closes on the visit paid.
    serverSends(R"({"type":"outpatient_2002","state":"1","payment_status":"已收"})");
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && !c.checkout.checkoutPopup.GetVisual(); },
                                lookUpPromisedMs()));
    EXPECT_EQ(again->GetString("payment_method"), Text("支付宝"));
    EXPECT_EQ(again->GetString("actual_received_amount"), Text("90"));
}
