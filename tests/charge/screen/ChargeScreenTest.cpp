#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The real program on the real screen against the scripted clinic: the desk logs in by the WeChat scan, opens the
// charge page and picks 黄文斌's visit, which still owes 38.50. The picture is kept as <size>-...-charge-visit.png.

namespace {

class ChargeScreen : public DeskScreenFixture
{
protected:
    // Logged in, the charge page chosen in its bar and 黄文斌's visit, which owes 38.50, picked in the queue.
    void openVisitInArrears()
    {
        showWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
        clickPage(2);
        ChargePage& c = charge();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 8; }, lookUpPromisedMs()));
        clickRow(c.chargeQueueGrid, 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkoutButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; },
                                    lookUpPromisedMs()));
    }

    // Clicks the payment method button in that cell of the checkout's grid.
    void clickMethod(int row, int column)
    {
        AdvancedGridEx& grid = charge().checkoutGrid;
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, 0);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    }

    // 微信支付 clicked in the checkout's list of methods, and shown as the method chosen.
    void payByWeChat()
    {
        clickMethod(0, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == "微信支付"; }, lookUpPromisedMs()));
    }

    // A timed notice with that text drawn over the control of that layout name.
    bool noticeOver(const char* text, const char* layoutName) const { return !noticesOver(text, layoutName).empty(); }

    // The settlements the clinic has received so far.
    size_t settlements() const { return clinic->Received("outpatient_2002").size(); }

    // Logged in, the charge page chosen and the visit of that queue row opened by a click.
    void openVisit(int row)
    {
        showWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
        clickPage(2);
        ChargePage& c = charge();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 8; }, lookUpPromisedMs()));
        clickRow(c.chargeQueueGrid, row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkoutButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; },
                                    lookUpPromisedMs()));
    }

    // 收费 clicked where it is drawn; waits until the checkout is shown and its package lookup has answered.
    void openCheckout()
    {
        ChargePage& c = charge();
        const size_t lookups = clinic->Received("outpatient_2003").size();
        clickAt(onScreen("按钮EX_收费_收费").center());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.checkout.checkoutPopup.GetVisual() && clinic->Received("outpatient_2003").size() > lookups;
            },
            lookUpPromisedMs()));
    }

    // Keys typed into an edit box or an editable combo, over what it holds, after a click into it.
    void typeInto(const char* layoutName, const char* keys)
    {
        clickAt(onScreen(layoutName).center());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
    }

    // 完成收费 clicked where it is drawn.
    void clickSettle() { clickAt(onScreen("按钮EX_收费_完成收费").center()); }

    // Where item `row` of a combo's list is drawn once its arrow has been clicked; nothing when it does not open.
    std::optional<QPoint> openList(const char* layoutName, int row)
    {
        auto* combo = qobject_cast<QComboBox*>(control(layoutName).Widget());
        if (combo == nullptr) {
            return std::nullopt;
        }
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect arrow =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        clickAt(combo->mapToGlobal(arrow.center()));
        const QAbstractItemView* list = combo->view();
        if (!QTest::qWaitFor([&] { return list != nullptr && list->isVisible() && row < combo->count(); }, 5000)) {
            return std::nullopt;
        }
        return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 0)).center());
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
        // A test of a table of cases is named "test/case": the picture's name keeps both, in one file name.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        ScreenShots::Save(picture, sizeName() + "-" + name + "-" + what);
        return shown;
    }
};

} // namespace

TEST_F(ChargeScreen, AVisitInArrearsOpensOnTheChargePage)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    window->mainNavBar.ChooseButton(2);
    AdvancedGridEx& queue = charge().chargeQueueGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.GetItemCount() == 8; }, lookUpPromisedMs()));

    // A person clicks the fourth visit of the queue.
    const std::optional<QPoint> row = GridInspector::CellPoint(queue, 3, 0);
    ASSERT_TRUE(row.has_value());
    clickAt(GridInspector::MouseTarget(queue)->mapToGlobal(*row));
    AdvancedGridEx& sheet = charge().chargeDetailGrid;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheet.GetItemCount() == 11 && sheet.LockCount() == 0; }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return charge().checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
}

TEST_F(ChargeScreen, TheCheckoutTakesItsClicks)
{
    openVisitInArrears();
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();

    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_TRUE(c.checkout.checkoutFilter.GetVisual());
    EXPECT_TRUE(drawnAboveItsCover("信息框_收费_弹窗_收费", "checkout-open"));

    // 支付宝, then the member's packages, then 微信支付: each click changes the way the visit is paid.
    clickMethod(0, 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.checkout.paymentMethodButton.GetAttribute(ButtonEx::kCaption).ToText() == Text("支付宝"); },
        lookUpPromisedMs()));
    clickMethod(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.paymentMethodButton.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(c.checkout.receivableCaption.GetAttribute(LabelEx::kText).ToText(), Text("套餐次数"));
    clickMethod(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.paymentMethodButton.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(c.checkout.paymentMethodButton.GetAttribute(ButtonEx::kCaption).ToText(), Text("微信支付"));

    // The close picture in its corner closes the pop-up and its cover.
    clickAt(onScreen("图片框EX_收费_关闭收费窗口").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());

    // Opened again, the methods answer keys: the keys start on 微信支付; Down, Left and Space choose 银行卡.
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_EQ(window->TopWidget()->focusWidget(), c.checkoutGrid.Widget());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Left, Qt::Key_Space}) {
        pressKey(key);
    }
    EXPECT_EQ(c.checkout.paymentMethodButton.GetAttribute(ButtonEx::kCaption).ToText(), Text("银行卡"));
    EXPECT_TRUE(drawnAboveItsCover("信息框_收费_弹窗_收费", "checkout-keys"));
    // Escape closes it as the close picture does.
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());
}

TEST_F(ChargeScreen, TheDispensingConfirmationTakesItsClicks)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    clickPage(3);
    PharmacyPage& p = pharmacy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() == 8; }, lookUpPromisedMs()));
    // The sixth visit is paid and waits for its herbs.
    clickRow(p.pharmacyQueueGrid, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispenseButton.GetVisual() && p.pharmacyDetailGrid.LockCount() == 0; },
                                lookUpPromisedMs()));

    // Cancelled first, then confirmed.
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_TRUE(drawnAboveItsCover("信息框_药房_发药提示", "dispensing-confirmation"));
    clickAt(onScreen("按钮EX_药房_提示框_取消确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_FALSE(p.dispensingFilter.GetVisual());
    EXPECT_EQ(visitStatus("MZ20261217006"), "已收");

    // Escape cancels too, wherever the focus is.
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(visitStatus("MZ20261217006"), "已收");

    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    clickPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return charge().chargeQueueGrid.GetItemCount() == 8; }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hint.GetVisual(); }, lookUpPromisedMs()));
    // The keys go to the widget that holds the focus in the window (no window manager runs here to make the
    // window active, so the application's own focus widget stays empty).
    QWidget* boxWidget = box.Widget();
    QWidget* top = boxWidget->window();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* focused = top->focusWidget();
            return focused && (focused == boxWidget || boxWidget->isAncestorOf(focused));
        },
        lookUpPromisedMs()))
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() == 1; }, lookUpPromisedMs()));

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
        [&] { return p.dispenseButton.GetVisual() && p.pharmacyDetailGrid.GetItemCount() == 2; }, lookUpPromisedMs()));

    const auto dispense = [&](const char* state) {
        clickAt(onScreen("按钮EX_药房_发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
        const size_t from = server.FrameCount();
        clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
        ASSERT_TRUE(waitForRequest("outpatient_3002", from).has_value());
        serverSends(std::string(R"({"type":"outpatient_3002","state":")") + state + R"("})");
    };
    // The notice stays while the picture is taken.
    window->SetNoticeTimingForTesting(255, 60000);
    dispense("0");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_FALSE(p.confirmBox.GetVisual());
    EXPECT_FALSE(p.dispenseButton.GetVisual());
}

// 吴俊杰 (84.10) pays 50 by 微信支付: the clinic keeps 34.10 owing. 收费 clicked again on the same sheet asks for the
// 34.10 still owed, not the whole bill, and paying that settles the visit.
TEST_F(ChargeScreen, TheCheckoutOpenedAfterAPartPaymentAsksForWhatIsStillOwed)
{
    openVisit(6);
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    ASSERT_EQ(shown("编辑框EX_收费_患者姓名"), "吴俊杰");
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    payByWeChat();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "84.10");
    typeInto("编辑框EX_收费_实收金额", "50");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "-34.10"; }, lookUpPromisedMs()));
    clickSettle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual() && settlements() == 1; },
                                lookUpPromisedMs()));
    EXPECT_EQ(clinic->Received("outpatient_2002").back()["unpaid_amount"].asString(), "-34.10");
    EXPECT_EQ(visitStatus("MZ20261217007"), "欠费");
    EXPECT_TRUE(c.chargeArrearsStamp.GetVisual());
    // The sheet shows what the clinic now holds: the visit owes 34.10.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown("标签EX_收费_欠费金额") == "欠费金额：-34.10" && c.chargeDetailGrid.LockCount() == 0; },
        lookUpPromisedMs()));
    shot("charge-part-paid");

    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("标签EX_89"), "有欠费：34.10");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "34.10");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-34.10");
    EXPECT_TRUE(drawnAboveItsCover("信息框_收费_弹窗_收费", "checkout-still-owed"));
    payByWeChat();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "34.10");
    typeInto("编辑框EX_收费_实收金额", "34.10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "0.00"; }, lookUpPromisedMs()));
    clickSettle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && settlements() == 2; }, lookUpPromisedMs()));
    const Json::Value second = clinic->Received("outpatient_2002").back();
    EXPECT_EQ(second["actual_received_amount"].asString(), "34.10");
    EXPECT_EQ(second["payment_status"].asString(), "已收");
    EXPECT_EQ(second["unpaid_amount"].asString(), "0.00");
    EXPECT_EQ(visitStatus("MZ20261217007"), "已收");
    // The clinic holds both payments: the whole bill received once, not twice.
    EXPECT_EQ(clinicRecord("visits", "medical_record_number", "MZ20261217007")["actual_received_amount"].asString(),
              "84.10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.arrearsLabel.GetVisual(); }, lookUpPromisedMs()));
}

// 折扣 typed as 12 (or below 0) would raise the bill: the key that makes it so is refused with the reason, the box
// reads the discount taken before it (the 1 typed first) and the amounts stay that discount's; 9.5 typed there is
// taken and charged.
TEST_F(ChargeScreen, ADiscountOutsideZeroToTenIsRefused)
{
    openVisit(6);
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    payByWeChat();
    ASSERT_FALSE(HasFatalFailure());
    const char* const why = "折扣只能填写0到10之间的数字，请重新填写！";
    // A refused key refuses only itself: the minus is refused over the selected discount, the 1 after it taken.
    const struct
    {
        const char* typed;
        const char* told;
        const char* reads;
        const char* discount;
        const char* receivable;
    } cases[] = {{"12", why, "1", "75.69", "8.41"},
                 {"-1", "折扣只能填写数字，请重新填写！", "1", "75.69", "8.41"},
                 {"11", why, "1", "75.69", "8.41"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.typed);
        typeInto("组合框EX_收费_折扣", t.typed);
        // Never more than the bill, and the box reads the discount the amounts are worked out with.
        EXPECT_LE(std::stod(shown("编辑框EX_收费_应收金额")), 84.10);
        EXPECT_GE(std::stod(shown("标签Ex_收费_优惠金额")), 0.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticeOver(t.told, "分组框EX_26"); }, lookUpPromisedMs()));
        EXPECT_EQ(shown("组合框EX_收费_折扣"), t.reads);
        EXPECT_EQ(shown("标签Ex_收费_优惠金额"), t.discount);
        EXPECT_EQ(shown("编辑框EX_收费_应收金额"), t.receivable);
    }
    shot("checkout-discount-refused");

    typeInto("组合框EX_收费_折扣", "9.5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "79.90"; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("标签Ex_收费_优惠金额"), "4.21");
    typeInto("编辑框EX_收费_实收金额", "79.90");
    clickSettle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && settlements() == 1; }, lookUpPromisedMs()));
    // Only the settlement with the discount taken reached the clinic.
    EXPECT_EQ(clinic->Received("outpatient_2002").back()["actual_received_amount"].asString(), "79.90");
}

// 折扣 typed as ".5" or ".85" over all of it: the point is refused, and the digits typed straight after it with it, so
// that the discount is never 5 or 8 and the bill never halves; a point after a digit is a discount's own ("9.5").
TEST_F(ChargeScreen, TheDigitsAfterARefusedPointAreRefusedWithIt)
{
    openVisit(6);
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    payByWeChat();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = shown("组合框EX_收费_折扣");
    const std::string saving = shown("标签Ex_收费_优惠金额");
    ASSERT_EQ(shown("编辑框EX_收费_应收金额"), "84.10");
    for (const char* typed : {".5", ".85"}) {
        SCOPED_TRACE(typed);
        typeInto("组合框EX_收费_折扣", typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticeOver("折扣只能填写数字，请重新填写！", "分组框EX_26"); }, 2000));
        EXPECT_EQ(shown("组合框EX_收费_折扣"), before);
        EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "84.10");
        EXPECT_EQ(shown("标签Ex_收费_优惠金额"), saving);
        if (std::string(typed) == ".5") {
            shot("checkout-discount-point-refused");
        }
    }

    typeInto("组合框EX_收费_折扣", "9.5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "79.90"; }, 2000));
    typeInto("编辑框EX_收费_实收金额", "79.90");
    clickSettle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && settlements() == 1; }, 5000));
    EXPECT_EQ(clinic->Received("outpatient_2002").back()["actual_received_amount"].asString(), "79.90");
}

namespace {

// One step of a cashier at the checkout: a payment method clicked, or keys typed over what a box holds.
enum StepKind
{
    Method,
    Received,
    Discount,
};
struct CheckoutStep
{
    StepKind kind;
    const char* text;
};

// An order of steps on 吴俊杰's checkout (84.10), the change it shows and what the clinic then receives.
struct CheckoutOrder
{
    const char* name;
    std::vector<CheckoutStep> steps;
    const char* change;
    const char* sent[4];
};

// A failing order is named by its name.
void PrintTo(const CheckoutOrder& order, std::ostream* out)
{
    *out << order.name;
}

class CheckoutOrderScreen : public ChargeScreen, public testing::WithParamInterface<CheckoutOrder>
{
protected:
    // The change the boxes call for: what is received (nothing typed is nothing received) less the receivable.
    void expectChangeFollowsTheBoxes()
    {
        const auto cents = [](const std::string& text) {
            return text.empty() ? 0 : std::llround(std::stod(text) * 100);
        };
        const long long wanted = cents(shown("编辑框EX_收费_实收金额")) - cents(shown("编辑框EX_收费_应收金额"));
        EXPECT_EQ(cents(shown("编辑框EX_收费_找回金额")), wanted)
            << shown("编辑框EX_收费_实收金额") << " received, " << shown("编辑框EX_收费_应收金额") << " receivable";
    }
};

} // namespace

// Whatever the order in which the cashier chooses the method, types the amount received and the discount, the
// change follows the boxes after every step, and the settlement sends what the checkout shows.
TEST_P(CheckoutOrderScreen, TheSettlementSendsWhatTheCheckoutShows)
{
    const CheckoutOrder& order = GetParam();
    openVisit(6);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(shown("编辑框EX_收费_患者姓名"), "吴俊杰");
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    const char* const methods[] = {"会员账号", "微信支付", "支付宝"};
    for (const CheckoutStep& step : order.steps) {
        SCOPED_TRACE(step.text);
        if (step.kind == Method) {
            const auto at = std::find_if(
                std::begin(methods), std::end(methods), [&](const char* m) { return std::string(m) == step.text; });
            clickMethod(0, static_cast<int>(at - std::begin(methods)));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == step.text; }, lookUpPromisedMs()));
            // A method chosen anew waits for the amount received to be typed for it.
            EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "");
        } else {
            const char* box = step.kind == Received ? "编辑框EX_收费_实收金额" : "组合框EX_收费_折扣";
            typeInto(box, step.text);
            // Each box takes the number typed, as typed.
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown(box) == step.text; }, lookUpPromisedMs()))
                << "it reads " << shown(box);
        }
        expectChangeFollowsTheBoxes();
    }
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), order.change);
    EXPECT_TRUE(drawnAboveItsCover("信息框_收费_弹窗_收费", "checkout"));

    clickSettle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settlements() == 1 && !charge().checkout.checkoutPopup.GetVisual(); },
                                lookUpPromisedMs()));
    const Json::Value sent = clinic->Received("outpatient_2002").back();
    const char* const members[] = {"payment_method", "payment_status", "unpaid_amount", "actual_received_amount"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[members[i]].asString(), order.sent[i]) << members[i];
    }
    EXPECT_EQ(visitStatus("MZ20261217007"), order.sent[1]);
}

INSTANTIATE_TEST_SUITE_P(CashiersOrders,
                         CheckoutOrderScreen,
                         testing::Values(CheckoutOrder{"amount_then_discount",
                                                       {{Method, "支付宝"}, {Received, "84.10"}, {Discount, "9.5"}},
                                                       "4.20",
                                                       {"支付宝", "已收", "0.00", "84.10"}},
                                         CheckoutOrder{"discount_then_amount",
                                                       {{Method, "支付宝"}, {Discount, "9.5"}, {Received, "79.90"}},
                                                       "0.00",
                                                       {"支付宝", "已收", "0.00", "79.90"}},
                                         CheckoutOrder{"too_little_then_discount",
                                                       {{Method, "支付宝"}, {Received, "50"}, {Discount, "9.5"}},
                                                       "-29.90",
                                                       {"支付宝", "欠费", "-29.90", "50"}},
                                         CheckoutOrder{"method_changed_between",
                                                       {{Method, "支付宝"},
                                                        {Discount, "9.5"},
                                                        {Received, "100"},
                                                        {Method, "微信支付"},
                                                        {Received, "100"},
                                                        {Discount, "8.8"}},
                                                       "25.99",
                                                       {"微信支付", "已收", "0.00", "100"}},
                                         CheckoutOrder{"discount_nine_typed_last",
                                                       {{Method, "支付宝"}, {Received, "84.10"}, {Discount, "9"}},
                                                       "8.41",
                                                       {"支付宝", "已收", "0.00", "84.10"}}),
                         [](const testing::TestParamInfo<CheckoutOrder>& info) {
                             return std::string(info.param.name);
                         });

// 赵丽华's 186.80 with 支付宝: the discount box takes what is typed over it (ctrl+a, then the keys) as typed, never
// the item of its list that starts so; a key that makes it refused leaves the discount typed before it. Its list
// is chosen from by the mouse and by the arrow keys, and the settlement sends what the boxes show.
TEST_F(ChargeScreen, TheDiscountBoxTakesTheNumberTypedAndItsListOnlyOffersChoices)
{
    openVisit(7);
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    ASSERT_EQ(shown("编辑框EX_收费_患者姓名"), "赵丽华");
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    clickMethod(0, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == "支付宝"; }, lookUpPromisedMs()));
    const struct
    {
        const char* typed;
        const char* reads;
        const char* discount;
        const char* receivable;
        const char* why;
    } cases[] = {{"9", "9", "18.68", "168.12", nullptr},
                 {"8", "8", "37.36", "149.44", nullptr},
                 {"7", "7", "56.04", "130.76", nullptr},
                 {"9.5", "9.5", "9.34", "177.46", nullptr},
                 {"95", "9", "18.68", "168.12", "折扣只能填写0到10之间的数字，请重新填写！"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.typed);
        typeInto("组合框EX_收费_折扣", t.typed);
        if (t.why != nullptr) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return noticeOver(t.why, "分组框EX_26"); }, lookUpPromisedMs()));
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == t.receivable; }, lookUpPromisedMs()))
            << "receivable " << shown("编辑框EX_收费_应收金额") << ", the box reads " << shown("组合框EX_收费_折扣");
        EXPECT_EQ(shown("组合框EX_收费_折扣"), t.reads);
        EXPECT_EQ(shown("标签Ex_收费_优惠金额"), t.discount);
        EXPECT_EQ(shown("编辑框EX_收费_找回金额"), std::string("-") + t.receivable);
    }
    shot("checkout-discount-typed");

    // The list's 8.8 chosen by the mouse, then the next item by the Down key in the box.
    const std::optional<QPoint> item = openList("组合框EX_收费_折扣", 4);
    ASSERT_TRUE(item.has_value());
    shot("checkout-discount-list");
    clickAt(*item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "164.38"; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("组合框EX_收费_折扣"), "8.8");
    clickBox("组合框EX_收费_折扣");
    pressKey(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "149.44"; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("组合框EX_收费_折扣"), "8.0");

    typeInto("编辑框EX_收费_实收金额", "150");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "0.56"; }, lookUpPromisedMs()));
    shot("checkout-discount-chosen");
    clickSettle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && settlements() == 1; }, lookUpPromisedMs()));
    const Json::Value sent = clinic->Received("outpatient_2002").back();
    EXPECT_EQ(sent["payment_status"].asString(), "已收");
    EXPECT_EQ(sent["unpaid_amount"].asString(), "0.00");
    EXPECT_EQ(sent["actual_received_amount"].asString(), "150");
}

// 赵丽华 pays from her package 针灸 (K05: 2 uses): 0.5, 1.999 and 0 uses are refused with the reason and nothing is
// sent; 1 use is deducted as sent.
TEST_F(ChargeScreen, PackageUsesAreWholeAndAtLeastOne)
{
    openVisit(7);
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    ASSERT_EQ(shown("编辑框EX_收费_患者姓名"), "赵丽华");
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    clickMethod(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.paymentMethodButton.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.packageCombo.ItemCount() == 2; }, lookUpPromisedMs()));
    const std::optional<QPoint> first = openList("组合框EX_收费_选择套餐", 0);
    ASSERT_TRUE(first.has_value());
    clickAt(*first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "2（+0）"; }, lookUpPromisedMs()));
    const struct
    {
        const char* uses;
        const char* why;
    } refused[] = {{"0.5", "扣费次数只能填写整数，请重新填写！"},
                   {"1.999", "扣费次数只能填写整数，请重新填写！"},
                   {"0", "扣费次数不能小于1，请重新填写！"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.uses);
        typeInto("编辑框EX_收费_实收金额", r.uses);
        clickSettle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticeOver(r.why, "分组框EX_26"); }, lookUpPromisedMs()));
        EXPECT_TRUE(c.checkout.checkoutPopup.GetVisual());
        EXPECT_FALSE(c.SettlementPending());
    }
    shot("checkout-uses-refused");
    typeInto("编辑框EX_收费_实收金额", "1");
    clickSettle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && settlements() == 1; }, lookUpPromisedMs()));
    const Json::Value sent = clinic->Received("outpatient_2002").back();
    EXPECT_EQ(sent["actual_received_amount"].asString(), "1");
    EXPECT_EQ(sent["unpaid_amount"].asString(), "0.00");
    EXPECT_EQ(clinicRecord("packages", "ID", "K05")["recharge_amount"].asString(), "1.00");
    EXPECT_EQ(clinicRecord("packages", "ID", "K05")["gift_amount"].asString(), "0.00");
}
