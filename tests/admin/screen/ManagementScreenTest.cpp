#include "admin/ManagementPage.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiOperations.h"
#include "core/LoginSession.h"
#include "core/RowCaches.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The staff list of the management page against the scripted clinic, with a member opened for a change, as the
// clinic's owner sees it. The picture is kept as <size>-...-staff-edit.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::Near;

constexpr const char* kOwner = "13800138000";

class ManagementScreen : public ScreenClinicFixture
{
protected:
    ManagementPage& page() const { return PageOf<ManagementPage>(*window); }
};

} // namespace

TEST_F(ManagementScreen, TheStaffListWithAMemberOpenForChange)
{
    showWindow();
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([] { return staffRows.Count() == 6; }, lookUpPromisedMs()));

    window->mainNavBar.ChooseButton(8);
    ManagementPage& p = page();
    p.clinicAdminNavBar.ChooseButton(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.staff.staffGrid.GetItemCount() == 7; }, lookUpPromisedMs()));
    ControlEventArgs args;
    args.values = {AdvancedGridEx::kElementClickCode, 2, 6, 1, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridElementClicked, &p.staff.staffGrid, args);
    ASSERT_TRUE(p.staff.staffWindow.GetVisual());

    const QRect editor = onScreen("分组框EX_管理_诊所设置_窗口_新增成员");
    EXPECT_EQ(editor.width(), 410);
    EXPECT_EQ(editor.height(), 450);
    QImage picture;
    const auto editorDrawn = [&](const QImage& shotImage) {
        return CountPixels(shotImage, editor.adjusted(5, 60, -5, -80), [](QRgb px) { return Near(px, 0xFFFFFFFF, 3); })
               > editor.width() * editor.height() / 3;
    };
    ASSERT_TRUE(ScreenShots::WaitUntilShown(editorDrawn, 10000, &picture))
        << ScreenShots::Save(picture, "staff-edit-missing");
    picture = shot("staff-edit");
    // The editor lies over the list, which shows through beside it.
    EXPECT_TRUE(editorDrawn(picture));
}
