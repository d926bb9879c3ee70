#include "charge/ChargePage.h"
#include "common/IniFile.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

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

// The cashier types "9" into the discount box, which completes it to 9.8: the amounts are 9.8's. The next
// patient's checkout opens at what that visit owes, at full price, and stays so once a method is clicked.
TEST_F(ChargeScreen, ATypedDiscountIsChargedAsShownAndNotCarriedToTheNextPatient)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
    window->mainNavBar.ChooseButton(2);
    AdvancedGridEx& queue = charge().chargeQueueGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.GetItemCount() == 8; }, 10000));
    AdvancedGridEx& sheet = charge().chargeDetailGrid;
    CheckoutPanel& checkout = charge().checkout;
    // A click on a payment method's button, where the grid draws it.
    const auto clickMethod = [&](int row, int column) {
        AdvancedGridEx& grid = charge().checkoutGrid;
        const std::optional<QPoint> point = GridInspector::ElementPoint(grid, row, column, 0);
        ASSERT_TRUE(point.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*point));
    };
    // A click on the queue's row (the sheet holds its redraw until the visit's detail has come), then on "收费".
    const auto openVisit = [&](int row) {
        const std::optional<QPoint> point = GridInspector::CellPoint(queue, row, 0);
        ASSERT_TRUE(point.has_value());
        clickAt(GridInspector::MouseTarget(queue)->mapToGlobal(*point));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.LockCount() == 0; }, 10000));
        clickAt(onScreen("按钮EX_收费_收费").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return checkout.checkoutPopup.GetVisual(); }, 5000));
    };
    const auto text = [](const ExuiControl& control, int32_t attribute) {
        return control.GetAttribute(attribute).ToText().ToUtf8();
    };

    // 吴俊杰's visit, 84.10, paid by WeChat.
    openVisit(6);
    ASSERT_FALSE(HasFatalFailure());
    clickMethod(0, 1);
    ASSERT_EQ(text(checkout.paymentMethodButton, ButtonEx::kCaption), "微信支付");
    EXPECT_EQ(text(checkout.receivableEdit, EditBoxEx::kText), "84.10");

    // A click into the discount box, all of it selected, and "9" typed: the box completes it to 9.8.
    const QRect discount = onScreen("组合框EX_收费_折扣");
    clickAt(QPoint(discount.left() + 20, discount.center().y()));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
    EXPECT_EQ(text(checkout.discountCombo, ComboBoxEx::kText), "9.8");
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(checkout.receivableEdit, EditBoxEx::kText) == "82.42"; }, 5000));
    EXPECT_EQ(text(checkout.discountAmountLabel, LabelEx::kText), "1.68");
    EXPECT_EQ(text(checkout.receivableEdit, EditBoxEx::kText), "82.42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(text(checkout.discountCombo, ComboBoxEx::kText), "9.8");
    EXPECT_EQ(text(checkout.receivableEdit, EditBoxEx::kText), "82.42");
    shot("typed-discount");

    // Closed without settling; 黄文斌's visit, which owes 38.50, is next.
    clickAt(onScreen("图片框EX_收费_关闭收费窗口").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checkout.checkoutPopup.GetVisual(); }, 5000));
    openVisit(3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(text(checkout.receivableEdit, EditBoxEx::kText), "38.50");
    EXPECT_EQ(text(checkout.discountCombo, ComboBoxEx::kText), "10.0");
    EXPECT_EQ(text(checkout.discountAmountLabel, LabelEx::kText), "0.00");
    clickMethod(0, 1);
    EXPECT_EQ(text(checkout.receivableEdit, EditBoxEx::kText), "38.50");
    EXPECT_EQ(text(checkout.changeEdit, EditBoxEx::kText), "-38.50");
    shot("next-patient-checkout");
}
