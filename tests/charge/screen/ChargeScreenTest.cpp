#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// The real program on the real screen against the scripted clinic: the desk logs in by the WeChat scan, opens the
// charge page and picks 黄文斌's visit, which still owes 38.50. The picture is kept as <size>-...-charge-visit.png.

namespace {

class ChargeScreen : public ScreenClinicFixture
{
protected:
    ClinicOptions clinicOptions() const override
    {
        ClinicOptions options;
        options.weChatScanDelay = std::chrono::milliseconds(0);
        return options;
    }

    void SetUp() override
    {
        ScreenClinicFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The QR log-in was chosen last time; the clinic's phone scans its code at once.
        std::filesystem::create_directories(keys.Folder() / "config");
        ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
    }

    ChargePage& charge() const { return PageOf<ChargePage>(*window); }
    PharmacyPage& pharmacy() const { return PageOf<PharmacyPage>(*window); }

    // Logged in, the charge page chosen in its bar and 黄文斌's visit, which owes 38.50, picked in the queue.
    void openVisitInArrears()
    {
        showWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
        clickPage(2);
        ChargePage& c = charge();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 8; }, 10000));
        clickRow(c.chargeQueueGrid, 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkoutButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; },
                                    10000));
    }

    // Clicks a row of a queue where it is drawn.
    void clickRow(AdvancedGridEx& grid, int row)
    {
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, 0);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    }

    // Clicks the payment method button in that cell of the checkout's grid.
    void clickMethod(int row, int column)
    {
        AdvancedGridEx& grid = charge().checkoutGrid;
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, 0);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    }

    // The pop-up's white ground is drawn undimmed: the cover does not lie over it.
    bool drawnAboveItsCover(const char* popup, const std::string& what)
    {
        const QRect area = onScreen(popup);
        const int wanted = area.width() * area.height() / 3;
        QImage picture;
        const bool shown = ScreenShots::WaitUntilShown(
            [&](const QImage& screen) {
                return ScreenShots::CountPixels(
                           screen, area, [](QRgb p) { return ScreenShots::Near(p, 0xFFFFFFFF, 6); })
                       > wanted;
            },
            5000,
            &picture);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        ScreenShots::Save(picture, sizeName() + "-" + test->name() + "-" + what);
        return shown;
    }
};

} // namespace

TEST_F(ChargeScreen, AVisitInArrearsOpensOnTheChargePage)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
    window->mainNavBar.ChooseButton(2);
    AdvancedGridEx& queue = charge().chargeQueueGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.GetItemCount() == 8; }, 10000));

    // A person clicks the fourth visit of the queue.
    const std::optional<QPoint> row = GridInspector::CellPoint(queue, 3, 0);
    ASSERT_TRUE(row.has_value());
    clickAt(GridInspector::MouseTarget(queue)->mapToGlobal(*row));
    AdvancedGridEx& sheet = charge().chargeDetailGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.GetItemCount() == 11 && sheet.LockCount() == 0; }, 10000));
    EXPECT_TRUE(charge().chargeArrearsStamp.GetVisual());
    EXPECT_FALSE(charge().chargeHintLabel.GetVisual());

    // The stamp is drawn in red at its place over the operation bar.
    const QRect stamp = onScreen("图片框EX_收费_欠费");
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& image) {
            return ScreenShots::CountPixels(image, stamp, [](QRgb p) { return ScreenShots::Near(p, 0xFFE03131, 40); })
                   > 50;
        },
        10000,
        &picture));
    // The sheet's rows are drawn: text in the grid's area.
    const QRect grid = onScreen("高级表格EX_收费_收费明细");
    EXPECT_GT(ScreenShots::CountPixels(picture, grid, ScreenShots::Dark), 500);
    shot("charge-visit");

    // The checkout pop-up over its filter, for what the visit still owes.
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return charge().checkout.checkoutPopup.GetVisual(); }, 5000));
    EXPECT_EQ(charge().checkout.receivableEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("38.50"));
    shot("charge-checkout");
}

namespace {

// The checkout and the dispensing confirmation are opened, used and closed by clicks and keys where they are
// drawn: each pop-up lies above the dimming cover shown with it, so the clicks reach it.

// A notice tells and goes: for the seconds it lies over the desk's bar, a click there reaches the bar's buttons.
TEST_F(ChargeScreen, ANoticeLetsTheClicksUnderItThrough)
{
    openVisitInArrears();
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();

    window->ShowNotice(Text("收费成功！"), 3);
    const QRect notice = onScreen("分组框EX_收费_顶部提示框");
    const QRect button = onScreen("按钮EX_收费_收费");
    if (c.chargeWorkArea.GetHeight() > notice.height() + 2) {
        // Below 1920 the bar folds into two rows: the notice lies over the first, the buttons are on the second.
        EXPECT_FALSE(notice.intersects(button));
        GTEST_SKIP() << "the bar's buttons lie on its second row, under no notice, on this screen";
    }
    ASSERT_TRUE(notice.intersects(button)) << "the notice lies over the bar's 收费 button";
    const QPoint target = notice.intersected(button).center();
    const QWidget* under = QApplication::widgetAt(target);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->objectName(), QStringLiteral("按钮EX_收费_收费"));
    clickAt(target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, 5000));
}

TEST_F(ChargeScreen, TheCheckoutTakesItsClicks)
{
    openVisitInArrears();
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();

    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, 5000));
    EXPECT_TRUE(c.checkout.checkoutFilter.GetVisual());
    EXPECT_TRUE(drawnAboveItsCover("信息框_收费_弹窗_收费", "checkout-open"));

    // 支付宝, then the member's packages, then 微信支付: each click changes the way the visit is paid.
    clickMethod(0, 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.checkout.paymentMethodButton.GetAttribute(ButtonEx::kCaption).ToText() == Text("支付宝"); },
        2000));
    clickMethod(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.paymentMethodButton.GetVisual(); }, 2000));
    EXPECT_EQ(c.checkout.receivableCaption.GetAttribute(LabelEx::kText).ToText(), Text("套餐次数"));
    clickMethod(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.paymentMethodButton.GetVisual(); }, 2000));
    EXPECT_EQ(c.checkout.paymentMethodButton.GetAttribute(ButtonEx::kCaption).ToText(), Text("微信支付"));

    // The close picture in its corner closes the pop-up and its cover.
    clickAt(onScreen("图片框EX_收费_关闭收费窗口").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, 2000));
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());

    // Opened again, the methods answer keys: the keys start on 微信支付; Down, Left and Space choose 银行卡.
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, 5000));
    ASSERT_EQ(window->TopWidget()->focusWidget(), c.checkoutGrid.Widget());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Left, Qt::Key_Space}) {
        pressKey(key);
    }
    EXPECT_EQ(c.checkout.paymentMethodButton.GetAttribute(ButtonEx::kCaption).ToText(), Text("银行卡"));
    EXPECT_TRUE(drawnAboveItsCover("信息框_收费_弹窗_收费", "checkout-keys"));
    // Escape closes it as the close picture does.
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, 2000));
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());
}

TEST_F(ChargeScreen, TheDispensingConfirmationTakesItsClicks)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
    clickPage(3);
    PharmacyPage& p = pharmacy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() == 8; }, 10000));
    // The sixth visit is paid and waits for its herbs.
    clickRow(p.pharmacyQueueGrid, 5);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.dispenseButton.GetVisual() && p.pharmacyDetailGrid.LockCount() == 0; }, 10000));

    // Cancelled first, then confirmed.
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, 5000));
    EXPECT_TRUE(drawnAboveItsCover("信息框_药房_发药提示", "dispensing-confirmation"));
    clickAt(onScreen("按钮EX_药房_提示框_取消确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, 2000));
    EXPECT_FALSE(p.dispensingFilter.GetVisual());
    EXPECT_EQ(visitStatus("MZ20261217006"), "已收");

    // Escape cancels too, wherever the focus is.
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, 5000));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, 2000));
    EXPECT_EQ(visitStatus("MZ20261217006"), "已收");

    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, 5000));
    clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, 5000));
    EXPECT_FALSE(p.dispensingFilter.GetVisual());
    EXPECT_TRUE(p.dispensedStamp.GetVisual());
    EXPECT_EQ(visitStatus("MZ20261217006"), "已发药");
}

} // namespace

// A person clicks the grey hint over the queue's search box: the hint goes, the box takes the caret, and the keys
// typed next land in the box. The pictures are kept as <size>-...-charge-search-hint.png and ...-typed.png.
TEST_F(ChargeScreen, TheSearchHintGivesWayToTheBox)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
    clickPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return charge().chargeQueueGrid.GetItemCount() == 8; }, 10000));
    LabelEx& hint = charge().searchHint;
    EditBoxEx& box = charge().searchBox;
    ASSERT_TRUE(hint.GetVisual());
    const QRect hintRect = onScreen("标签EX_收费_搜索患者");
    // The hint's grey caption is drawn over the empty box.
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& image) {
            return ScreenShots::CountPixels(
                       image, hintRect, [](QRgb p) { return ScreenShots::Near(p, 0xFFC0C0C0, 40); })
                   > 30;
        },
        10000));
    shot("charge-search-hint");

    clickAt(hintRect.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hint.GetVisual(); }, 5000));
    // The keys go to the widget that holds the focus in the window (no window manager runs here to make the
    // window active, so the application's own focus widget stays empty).
    QWidget* boxWidget = box.Widget();
    QWidget* top = boxWidget->window();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* focused = top->focusWidget();
            return focused && (focused == boxWidget || boxWidget->isAncestorOf(focused));
        },
        5000))
        << "the box takes the focus";
    QTest::keyClicks(top->focusWidget(), "138");
    EXPECT_EQ(box.GetAttribute(EditBoxEx::kText).ToText(), Text("138"));
    EXPECT_FALSE(hint.GetVisual()) << "typing does not bring the hint back";
    // The typed digits are drawn at the start of the box, dark on its white, and the hint's caption, which
    // reached further right than three digits do, is gone.
    const QRect pastDigits(hintRect.left() + 50, hintRect.top(), 40, hintRect.height());
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& image) {
            return ScreenShots::CountPixels(image, hintRect, ScreenShots::Dark) > 20
                   && ScreenShots::CountPixels(image, pastDigits, [](QRgb p) {
                          return !ScreenShots::Near(p, 0xFFFFFFFF, 8);
                      }) == 0;
        },
        10000));
    shot("charge-search-typed");
}

namespace {

// The pharmacy against the loopback server, which answers what the test sends: the clinic refuses a dispensing.
class PharmacyRefusalScreen : public ScreenWindowFixture
{
protected:
    PharmacyPage& pharmacy() const { return PageOf<PharmacyPage>(*window); }

    static std::string reply(const char* type, const JsonObject& members)
    {
        JsonObject message = members;
        message.SetString("type", Text(type));
        message.SetString("state", Text("1"));
        return message.ToUtf8();
    }
};

} // namespace

// The clinic refuses the dispensing (another desk has changed the visit meanwhile): the confirmation and its cover
// go, the pharmacy's notice says so, and the sheet can be dispensed again once the clinic takes it.
TEST_F(PharmacyRefusalScreen, ARefusedDispensingSaysSoAndLiftsTheCover)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    logIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    PharmacyPage& p = pharmacy();
    const size_t before = server.FrameCount();
    clickPage(3);
    ASSERT_TRUE(waitForRequest("outpatient_3000", before).has_value());
    JsonObject visit;
    visit.SetString("medical_record_number", Text("MZ20261217006"));
    visit.SetString("name", Text("朱永康"));
    visit.SetString("gender", Text("0"));
    visit.SetString("time_appointment", Text("2026-12-17 11:30:00"));
    visit.SetString("reception_status_data", Text("已收"));
    JsonObject queue;
    queue.SetString("data", visit.ToText());
    serverSends(reply("outpatient_3000", queue));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() == 1; }, 5000));

    const std::optional<QPoint> row = GridInspector::CellPoint(p.pharmacyQueueGrid, 0, 0);
    ASSERT_TRUE(row.has_value());
    size_t at = server.FrameCount();
    clickAt(GridInspector::MouseTarget(p.pharmacyQueueGrid)->mapToGlobal(*row));
    ASSERT_TRUE(waitForRequest("outpatient_3001", at).has_value());
    JsonObject record;
    record.SetString("medical_record_number", Text("MZ20261217006"));
    record.SetString("project_2", Text(R"({"tcmname":"黄连","qty":"10","sale_unit":"g","price_per_unit":"0.85"}//)"));
    record.SetString("project_2_number", Text("5"));
    JsonObject sheet;
    sheet.SetString("data", record.ToText());
    serverSends(reply("outpatient_3001", sheet));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.dispenseButton.GetVisual() && p.pharmacyDetailGrid.GetItemCount() == 2; }, 5000));

    const auto dispense = [&](const char* state) {
        clickAt(onScreen("按钮EX_药房_发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, 5000));
        const size_t from = server.FrameCount();
        clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
        ASSERT_TRUE(waitForRequest("outpatient_3002", from).has_value());
        serverSends(std::string(R"({"type":"outpatient_3002","state":")") + state + R"("})");
    };
    // The notice stays while the picture is taken.
    window->SetNoticeTimingForTesting(255, 60000);
    dispense("0");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, 5000));
    EXPECT_FALSE(p.dispensingFilter.GetVisual());
    EXPECT_EQ(control("标签EX_194").GetAttribute(7).ToText(), Text("发药失败，请核对该患者的收费状态后重试！"));
    EXPECT_TRUE(control("分组框EX_药房_顶部提示框").GetVisual());
    EXPECT_TRUE(p.dispenseButton.GetVisual());
    EXPECT_FALSE(p.dispensedStamp.GetVisual());
    // Nothing dims the sheet any more: its herb is drawn dark on white, as before the confirmation.
    const QRect grid = onScreen("高级表格EX_药房_发药明细表");
    QImage picture;
    EXPECT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& screen) {
            return ScreenShots::CountPixels(screen, grid, [](QRgb px) { return ScreenShots::Near(px, 0xFFFFFFFF, 4); })
                   > grid.width() * grid.height() / 2;
        },
        5000,
        &picture));
    // The notice once it has faded in.
    QImage last;
    ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return std::exchange(last, screen) == screen; }, 2000, &last);
    shot("dispensing-refused");

    // Taken the second time: the notice takes no click, the button under it does.
    window->SetNoticeTimingForTesting(255, 1000);
    dispense("1");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual(); }, 5000));
    EXPECT_FALSE(p.confirmBox.GetVisual());
    EXPECT_FALSE(p.dispenseButton.GetVisual());
}
