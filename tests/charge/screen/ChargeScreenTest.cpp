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
