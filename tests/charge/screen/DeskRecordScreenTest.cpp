#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "charge/screen/LoopbackChargeScreenFixture.h"
#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "core/RequestsInFlight.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The charge desk and the pharmacy show a visit whole or not at all, and a reply acts only on the visit its request
// named, worked by clicks and keys on the real screen: a sheet on its way shows the picked row's header and takes no
// press. Pictures: <size>-DeskRecord...-<state>.png.

namespace {

class DeskRecordScreen : public DeskScreenFixture
{
protected:
    // Clicks an element of a grid where it is drawn, the sheet scrolled by the wheel first where it lies below
    // what the screen shows.
    void clickElement(AdvancedGridEx& grid, int row, int column, int element, const char* scrollBox = nullptr)
    {
        for (int turns = 0; turns < 20; ++turns) {
            const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
            ASSERT_TRUE(at.has_value());
            const QPoint global = GridInspector::MouseTarget(grid)->mapToGlobal(*at);
            const bool inView = scrollBox == nullptr || onScreen(scrollBox).adjusted(0, 0, 0, -10).contains(global);
            if (inView && workArea().contains(global)) {
                clickAt(global);
                return;
            }
            wheelAt(onScreen(scrollBox).center(), 1);
        }
        FAIL() << "row " << row << " never came into view";
    }

    // Where the texts of a sheet grid's first two lines are drawn (the grid as it lay with them).
    static std::vector<QRect> lineBands(const QRect& grid)
    {
        constexpr int kRow = 45;
        return {QRect(grid.left() + 10, grid.top() + kRow + 8, grid.width() - 20, kRow - 16),
                QRect(grid.left() + 10, grid.top() + 2 * kRow + 8, grid.width() - 20, kRow - 16)};
    }
    // How many pixels of those bands a person reads as text.
    static int textIn(const QImage& screen, const std::vector<QRect>& bands)
    {
        int dark = 0;
        for (const QRect& band : bands) {
            dark += ScreenShots::CountPixels(screen, band, ScreenShots::Dark);
        }
        return dark;
    }

    bool printWindowOpen() const { return window->printWindow && window->printWindow->IsOpen(); }
};

} // namespace

// 吴俊杰's sheet is open (84.10, his herbs sent to his home) when the cashier clicks 赵丽华, whose sheet the clinic is
// slow to send: until it comes the sheet shows her header and nothing of his, and no press acts on it.
TEST_F(DeskRecordScreen, AChargeSheetOnItsWayShowsOnlyThePickedHeaderAndTakesNoPress)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 6);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(shown("编辑框EX_收费_收费金额"), "84.10");
    ASSERT_FALSE(shown("编辑框EX_收费_收货地址").empty());
    const std::vector<QRect> lines = lineBands(onScreen("高级表格EX_收费_收费明细"));
    ASSERT_GT(textIn(ScreenShots::Grab(), lines), 200) << "his lines are drawn";

    clinic->HoldReplies("outpatient_2001");
    clickRow(c.chargeQueueGrid, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_收费_患者姓名"), "赵丽华");
    EXPECT_NE(shown("标签EX_收费_病历编号").find("MZ20261217008"), std::string::npos);
    EXPECT_TRUE(c.chargeUnpaidStamp.GetVisual());
    // Nothing of 吴俊杰's visit: no line, amount, arrears, recipient, usage, advice or doses.
    EXPECT_EQ(c.chargeDetailGrid.GetItemCount(), 1);
    for (const char* box : {"编辑框EX_收费_收费金额",
                            "标签EX_收费_欠费金额",
                            "编辑框EX_收费_收件人",
                            "编辑框EX_收费_收件联系方式",
                            "编辑框EX_收费_收货地址",
                            "编辑框EX_收费_服药说明",
                            "编辑框EX_收费_医嘱事项",
                            "标签EX_收费_剂数"}) {
        EXPECT_EQ(shown(box), "") << box;
    }
    // On the screen too: where his lines were drawn, none is.
    EXPECT_TRUE(ScreenShots::WaitUntilShown([&](const QImage& screen) { return textIn(screen, lines) == 0; }, 5000))
        << textIn(ScreenShots::Grab(), lines) << " dark pixels where his lines were";
    shot("charge-sheet-loading");

    // 收费 and 打印 do nothing until her sheet has come.
    const size_t lookups = clinic->Received("outpatient_2003").size();
    clickAt(onScreen("按钮EX_收费_收费").center());
    clickAt(onScreen("按钮EX_收费_打印表").center());
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(c.checkout.checkoutPopup.GetVisual());
    EXPECT_EQ(clinic->Received("outpatient_2003").size(), lookups);
    EXPECT_FALSE(printWindowOpen());
    if (printWindowOpen()) {
        window->printWindow->Form()->close();
    }
    if (c.checkout.checkoutPopup.GetVisual()) {
        clickAt(onScreen("图片框EX_收费_关闭收费窗口").center());
    }

    // Her sheet comes whole, and her checkout asks for her 186.80.
    clinic->ReleaseHeld();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.chargeDetailGrid.GetItemCount() == 10 && c.chargeDetailGrid.LockCount() == 0; },
                        lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "186.80");
    EXPECT_EQ(shown("编辑框EX_收费_收货地址"), "");
    EXPECT_EQ(shown("标签EX_收费_剂数"), "剂数：6 剂");
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "186.80");
    EXPECT_TRUE(clinic->Received("outpatient_2002").empty());
}

// Two visits clicked while the clinic holds the sheets back: the second click waits until the first one's sheet has
// been answered, the page showing the first's header only, held and taking no press; once that sheet has come, the
// second click is served and its sheet shows whole with its own print data, and the sheet is not left frozen.
TEST_F(DeskRecordScreen, ALaterPickWaitsForTheSheetOnItsWay)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 6);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("outpatient_2001");
    clickRow(c.chargeQueueGrid, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    const std::string first = shown("编辑框EX_收费_患者姓名");
    const size_t asked = clinic->Received("outpatient_2001").size();
    clickRow(c.chargeQueueGrid, 3);
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_患者姓名"), first) << "the second click did not wait for the first's sheet";
    EXPECT_EQ(clinic->Received("outpatient_2001").size(), asked) << "a second sheet left before the first's answer";
    EXPECT_EQ(c.chargeDetailGrid.GetItemCount(), 1);
    EXPECT_GT(c.chargeDetailGrid.LockCount(), 0);
    EXPECT_TRUE(c.checkoutButton.GetDisabled());
    EXPECT_TRUE(c.printButton.GetDisabled());

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shown("编辑框EX_收费_患者姓名") == "黄文斌" && c.chargeDetailGrid.GetItemCount() > 1
                   && c.chargeDetailGrid.LockCount() == 0;
        },
        lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "338.10");
    EXPECT_EQ(shown("标签EX_收费_欠费金额"), "欠费金额：-38.50");
    EXPECT_TRUE(c.chargeArrearsStamp.GetVisual());
    // The print data holds his visit only: its row, then its own sheet.
    EXPECT_TRUE(PrintData.Contains(Text("MZ20261217004")));
    EXPECT_FALSE(PrintData.Contains(Text("MZ20261217008")));
    EXPECT_FALSE(PrintData.Contains(Text("MZ20261217007")));
    shot("later-pick-served");
}

// 李建国's herbs are on the pharmacy's sheet when the pharmacist clicks 朱永康, whose sheet the clinic is slow to
// send: until it comes nothing of 李建国's prescription shows under 朱永康's name, and 发药 does nothing.
TEST_F(DeskRecordScreen, ADispensingSheetOnItsWayShowsOnlyThePickedHeaderAndTakesNoPress)
{
    PharmacyPage& p = pharmacy();
    openVisit(3, p.pharmacyQueueGrid, p.pharmacyDetailGrid, 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispenseButton.GetVisual(); }, lookUpPromisedMs()));
    const int herbs = p.pharmacyDetailGrid.GetItemCount();
    ASSERT_GT(herbs, 1);
    const std::vector<QRect> lines = lineBands(onScreen("高级表格EX_药房_发药明细表"));
    ASSERT_GT(textIn(ScreenShots::Grab(), lines), 200) << "his herbs are drawn";

    clinic->HoldReplies("outpatient_3001");
    clickRow(p.pharmacyQueueGrid, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_药房_患者姓名"), "朱永康");
    EXPECT_NE(shown("标签EX_药房_发药编号").find("MZ20261217006"), std::string::npos);
    EXPECT_EQ(p.pharmacyDetailGrid.GetItemCount(), 1);
    for (const char* box : {"编辑框EX_药房_收件人",
                            "编辑框EX_药房_联系方式",
                            "编辑框EX_药房_收货地址",
                            "编辑框EX_药房_服药说明",
                            "编辑框EX_药房_医嘱事项",
                            "标签EX_药房_剂数"}) {
        EXPECT_EQ(shown(box), "") << box;
    }
    EXPECT_TRUE(ScreenShots::WaitUntilShown([&](const QImage& screen) { return textIn(screen, lines) == 0; }, 5000))
        << textIn(ScreenShots::Grab(), lines) << " dark pixels where 李建国's herbs were";
    shot("pharmacy-sheet-loading");

    clickAt(onScreen("按钮EX_药房_发药").center());
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(p.confirmBox.GetVisual());
    if (p.confirmBox.GetVisual()) {
        clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
        allArrived();
    }
    EXPECT_TRUE(clinic->Received("outpatient_3002").empty());

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.pharmacyDetailGrid.GetItemCount() > 1 && p.pharmacyDetailGrid.LockCount() == 0; },
        lookUpPromisedMs()));
    EXPECT_FALSE(shown("编辑框EX_药房_服药说明").empty());
    // Now 发药 asks, and 确认发药 dispenses 朱永康's visit.
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual(); }, lookUpPromisedMs()));
    const std::vector<Json::Value> sent = clinic->Received("outpatient_3002");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front()["medical_record_number"].asString(), "MZ20261217006");
}

// 李建国's sheet is open on the pharmacy when 朱永康 is clicked and the clinic is slow with his sheet: his recipient's
// boxes take no typing until it comes (the answer would write over what was typed), and then they do, and 确认发药
// sends what they show.
TEST_F(DeskRecordScreen, TheRecipientBoxesTakeNoTypingWhileTheDispensingSheetIsOnItsWay)
{
    PharmacyPage& p = pharmacy();
    openVisit(3, p.pharmacyQueueGrid, p.pharmacyDetailGrid, 2);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("outpatient_3001");
    clickRow(p.pharmacyQueueGrid, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    for (const char* box : {"编辑框EX_药房_收件人", "编辑框EX_药房_联系方式", "编辑框EX_药房_收货地址"}) {
        clickAt(onScreen(box).center());
        typeKeys("zz9");
        EXPECT_EQ(shown(box), "") << box << " took typing its sheet's answer writes over";
        EXPECT_FALSE(ExuiInspector::IsEnabled(control(box))) << box;
    }
    shot("recipient-while-sheet-on-its-way");

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.pharmacyDetailGrid.GetItemCount() > 1 && p.pharmacyDetailGrid.LockCount() == 0; },
        lookUpPromisedMs()));
    typeInto("编辑框EX_药房_收件人", "Zhu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_药房_收件人") == "Zhu"; }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual(); }, lookUpPromisedMs()));
    const std::vector<Json::Value> sent = clinic->Received("outpatient_3002");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front()["medical_record_number"].asString(), "MZ20261217006");
    EXPECT_EQ(sent.front()["address_data"]["name"].asString(), "Zhu");
}

// The same on the charge page: 吴俊杰's sheet is on its way and his recipient's boxes take no typing.
TEST_F(DeskRecordScreen, TheRecipientBoxesTakeNoTypingWhileTheChargeSheetIsOnItsWay)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 7);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("outpatient_2001");
    clickRow(c.chargeQueueGrid, 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    for (const char* box : {"编辑框EX_收费_收件人", "编辑框EX_收费_收件联系方式", "编辑框EX_收费_收货地址"}) {
        clickAt(onScreen(box).center());
        typeKeys("zz9");
        EXPECT_EQ(shown(box), "") << box << " took typing its sheet's answer writes over";
    }
    clinic->ReleaseHeld();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.chargeDetailGrid.GetItemCount() > 1 && c.chargeDetailGrid.LockCount() == 0; },
                        lookUpPromisedMs()));
    EXPECT_TRUE(ExuiInspector::IsEnabled(c.recipientEdit));
    typeInto("编辑框EX_收费_收件人", "Wu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_收件人") == "Wu"; }, lookUpPromisedMs()));
}

// 吴俊杰 pays 100 by 微信支付 and closes the checkout by Escape: opened again on his sheet, it holds what was chosen
// and typed, and settles that; another visit's checkout starts empty.
TEST_F(DeskRecordScreen, EscapeInTheCheckoutKeepsTheAmountTyped)
{
    checkoutByWeChat("100");
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "15.90"; }, lookUpPromisedMs()));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());
    EXPECT_TRUE(clinic->Received("outpatient_2002").empty());

    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "100");
    EXPECT_EQ(shown("按钮EX_收费_提示方式"), "微信支付");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "15.90");
    shot("checkout-kept-after-escape");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual(); }, lookUpPromisedMs()));
    const std::vector<Json::Value> sent = clinic->Received("outpatient_2002");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front()["actual_received_amount"].asString(), "100");
    EXPECT_EQ(sent.front()["medical_record_number"].asString(), "MZ20261217007");

    // 赵丽华's checkout asks for her bill, with nothing typed in it.
    pickAndWait(c.chargeQueueGrid, c.chargeDetailGrid, 7);
    ASSERT_FALSE(HasFatalFailure());
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "186.80");
}

// 赵丽华's sheet: a click on a line's tick box toggles it as a click elsewhere on the line does; 甘草, which she brings
// herself, is never ticked, wherever its line is clicked, and the notice says why.
TEST_F(DeskRecordScreen, EveryClickTogglesALineAndASelfSuppliedHerbIsNeverTicked)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 7);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = c.chargeDetailGrid;
    ASSERT_EQ(GridInspector::ElementText(grid, 8, 7, 0), Text("自备"));
    const struct
    {
        int row;
        int column;
        int ticked;
    } clicks[] = {{3, 0, 0}, {3, 0, 1}, {3, 2, 0}, {3, 0, 1}, {1, 0, 0}, {1, 4, 1}, {8, 0, 0}, {8, 2, 0}, {8, 0, 0}};
    for (const auto& click : clicks) {
        SCOPED_TRACE("row " + std::to_string(click.row) + ", column " + std::to_string(click.column));
        clickElement(grid, click.row, click.column, 0, "滚动布局框EX_收费_中间布局");
        ASSERT_FALSE(HasFatalFailure());
        // The sheet has taken the click (a click made while the sheet still loads waits for it).
        ASSERT_TRUE(inputServed());
        EXPECT_EQ(GridInspector::ElementState(grid, click.row, 0, 0), click.ticked);
        if (click.row == 8) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !noticesOver("需要患者自备的药品，无法选中进行收费！", "高级表格EX_收费_收费明细").empty();
                },
                lookUpPromisedMs()));
        }
    }
    shot("charge-ticks");
}

// The connection a settlement went on is lost before the clinic got it: until the desk has connected again, a few
// seconds later, nothing can say whether the clinic took it. Meanwhile the cashier reads the box, opens the checkout
// again and types another amount. Once connected again the queue shows the visit unpaid, and the checkout stays as
// the cashier has it: 完成收费 asks first, then sends what they typed.
TEST_F(DeskRecordScreen, ACheckoutOpenedAgainWhileTheConnectionIsDownStaysAsTyped)
{
    ChargePage& c = charge();
    checkoutByWeChat("84.10");
    ASSERT_FALSE(HasFatalFailure());
    clinic->LoseRequest("outpatient_2002");
    {
        const BoxAnswerer unknown(*this, "确定");
        clickAt(onScreen("按钮EX_收费_完成收费").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_2002").size() == 1; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !unknown.Texts().empty() && BoxAnswerer::OpenBox() == nullptr; },
                                    lookUpPromisedMs()))
            << "nothing was told";
    }

    // The checkout opened again, as it was left, and another amount typed while the desk waits to connect again.
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_EQ(shown("编辑框EX_收费_实收金额"), "84.10");
    typeInto("编辑框EX_收费_实收金额", "100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_实收金额") == "100"; }, lookUpPromisedMs()));
    ASSERT_FALSE(window->ServerConnected()) << "the desk connected again before the checkout was typed in";

    // Connected again (its watchdog sees the connection down within 5 s and counts down 5 s more), the queue shows
    // the visit unpaid.
    const DeskControls d = deskControls(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->ServerConnected()
                   && shown(d.noticeLabel).find("收费列表中这一就诊还没有收费") != std::string::npos;
        },
        30000))
        << "connected " << window->ServerConnected() << ", the notice reads " << shown(d.noticeLabel);
    EXPECT_TRUE(c.checkout.checkoutPopup.GetVisual()) << "the checkout closed under the cashier";
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "100");
    shot("checkout-kept-after-connecting-again");

    // 完成收费 asks first, since the first may yet be done; 确定 sends what the checkout shows.
    const BoxAnswerer again(*this, "确定");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_2002").size() == 2; }, lookUpPromisedMs()))
        << "not sent again";
    EXPECT_EQ(clinic->Received("outpatient_2002").back()["actual_received_amount"].asString(), "100");
    ASSERT_FALSE(again.Texts().empty());
    EXPECT_NE(again.Texts().front().find("确定要再收费吗？"), std::string::npos) << again.Texts().front();
}

// The same for a dispensing: its connection lost before the clinic got it, the pharmacist opens the confirmation
// again while the desk waits to connect again; once connected, the queue shows the visit not dispensed and the
// confirmation stays open: 确认发药 asks first, then sends it again.
TEST_F(DeskRecordScreen, AConfirmationOpenedAgainWhileTheConnectionIsDownStaysOpen)
{
    PharmacyPage& p = pharmacy();
    openVisit(3, p.pharmacyQueueGrid, p.pharmacyDetailGrid, 5);
    ASSERT_FALSE(HasFatalFailure());
    clinic->LoseRequest("outpatient_3002");
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    {
        const BoxAnswerer unknown(*this, "确定");
        clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_3002").size() == 1; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !unknown.Texts().empty() && BoxAnswerer::OpenBox() == nullptr; },
                                    lookUpPromisedMs()))
            << "nothing was told";
    }

    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_FALSE(window->ServerConnected()) << "the desk connected again before the confirmation was opened";

    const DeskControls d = deskControls(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->ServerConnected()
                   && shown(d.noticeLabel).find("药房列表中这一就诊还没有发药") != std::string::npos;
        },
        30000))
        << "connected " << window->ServerConnected() << ", the notice reads " << shown(d.noticeLabel);
    EXPECT_TRUE(p.confirmBox.GetVisual()) << "the confirmation closed under the pharmacist";
    shot("confirmation-kept-after-connecting-again");

    const BoxAnswerer again(*this, "确定");
    clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_3002").size() == 2; }, lookUpPromisedMs()))
        << "not sent again";
    EXPECT_EQ(again.Texts().size(), 1U);
}

namespace {

// The charge desk against the loopback server, which answers only what the test sends: a settlement gets no reply
// in time, and the cashier settles the visit again.
class SecondSettlementScreen : public LoopbackChargeScreenFixture
{
};

} // namespace

// A settlement gets no reply in time: the desk ends the connection it went on, so that no reply of it can come after,
// and connects again; the clinic's queue and sheet show the visit unpaid, and the cashier settles it again from the
// checkout as it was left. That settlement's own reply closes the checkout and stamps the sheet, and nothing is told
// unknown after it.
TEST_F(SecondSettlementScreen, ASecondSettlementGetsItsOwnAnswer)
{
    PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    openUnpaidSheet();
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    fillCheckout(1, "微信支付", "84.10");
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> told;
    settleUnanswered(told);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(told.size(), 1U);
    EXPECT_NE(told.front().find("收费的结果未知"), std::string::npos) << told.front();

    // The second settlement, from the checkout as the cashier left it, on the new connection: the desk asks first,
    // since the first may yet be done, and the cashier answers 确定.
    const BoxAnswerer unknown(*this, "确定");
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_EQ(shown("编辑框EX_收费_实收金额"), "84.10");
    const size_t at = server.FrameCount();
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    size_t index = 0;
    ASSERT_TRUE(waitForRequest("outpatient_2002", at, &index).has_value());
    EXPECT_EQ(server.Frames()[index].connection, 1U);
    ASSERT_EQ(unknown.Texts().size(), 1U);
    EXPECT_NE(unknown.Texts().front().find("确定要再收费吗？"), std::string::npos) << unknown.Texts().front();
    ASSERT_TRUE(c.checkout.settleButton.GetDisabled());
    EXPECT_TRUE(c.SettlementPending());
    EXPECT_TRUE(c.chargeUnpaidStamp.GetVisual());
    shot("second-settlement-waits");

    // Its own reply.
    serverSends(R"({"type":"outpatient_2002","state":"1","payment_status":"已收"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && !c.checkout.checkoutPopup.GetVisual(); },
                                lookUpPromisedMs()));
    EXPECT_FALSE(c.SettlementPending());
    EXPECT_TRUE(c.refundButton.GetVisual());
    EXPECT_EQ(window->noticeText, Text("完成收费，请到药房进行发药处理！"));
    // Past the bound nothing is told unknown.
    EXPECT_FALSE(QTest::qWaitFor([&] { return unknown.Texts().size() > 1; }, 2500)) << unknown.Texts().back();
    EXPECT_EQ(window->noticeText, Text("完成收费，请到药房进行发药处理！"));
}
