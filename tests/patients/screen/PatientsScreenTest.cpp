#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/ToolBarEx.h"
#include "core/LoginSession.h"
#include "patients/PatientsPage.h"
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

// The patients page on the real screen against the scripted clinic: the receptionist logs in, opens the
// patients page, clicks the first patient and sees the profile; then a past record in the record view. The
// pictures are kept as <size>-...-patient-open.png and ...-record-view.png.

namespace {

using ScreenShots::CountPixels;

constexpr const char* kOwner = "13800138000";

bool blue(QRgb pixel)
{
    return qRed(pixel) < 60 && qGreen(pixel) > 100 && qGreen(pixel) < 170 && qBlue(pixel) > 200;
}

class PatientsScreen : public ScreenClinicFixture
{
protected:
    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    void logInBySms()
    {
        showWindow();
        ASSERT_FALSE(HasFatalFailure());
        ScreenClinicFixture::logInBySms(kOwner);
        ASSERT_FALSE(HasFatalFailure());
    }

    // Clicks a grid's cell where it is drawn.
    void clickCell(AdvancedGridEx& grid, int row, int column, bool twice = false)
    {
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, column);
        ASSERT_TRUE(at.has_value());
        QWidget* target = GridInspector::MouseTarget(grid);
        if (twice) {
            QTest::mouseDClick(target, Qt::LeftButton, {}, *at);
        } else {
            clickAt(target->mapToGlobal(*at));
        }
    }
};

} // namespace

TEST_F(PatientsScreen, APatientOpenOnThePatientsPage)
{
    logInBySms();
    ASSERT_FALSE(HasFatalFailure());
    static_cast<ToolBarEx&>(control("工具条EX_综合导航")).ChooseButton(4);
    PatientsPage& p = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientListGrid) == 20; }, lookUpPromisedMs()));
    clickCell(p.patientListGrid, 0, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.profile.nameBox.GetAttribute(EditBoxEx::kText).ToText() == Text("张秀英"); },
                        lookUpPromisedMs()));
    // The loading notice has said its last word and gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    const QRect side = onScreen("分组框EX_患者_信息一区");
    QImage picture;
    // The package account is drawn in blue in the box beside the form.
    const bool shown = ScreenShots::WaitUntilShown(
        [&](const QImage& shot) { return CountPixels(shot, side, blue) > 20; }, 10000, &picture);
    ScreenShots::Save(picture, "PatientsScreen-patient-open");
    ASSERT_TRUE(shown);
    // The read-only form shows the name in the grey of a disabled box: text pixels inside the box's border.
    const QRect name = onScreen("编辑框EX_患者_信息_姓名").adjusted(4, 4, -4, -4);
    EXPECT_GT(CountPixels(picture, name, [](QRgb px) { return qGray(px) < 200; }), 20);

    p.patientDetailNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientVisitGrid) == 4; }, lookUpPromisedMs()));
    QTest::qWait(100);
    clickCell(p.patientVisitGrid, 2, 0, true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(p.recordViewHerbGrid) == 2; }, lookUpPromisedMs()));
    // On a smaller screen the herbs lie below the fold: the view scrolls down to them.
    p.recordDetailScrollBox.SendMessage(
        ScrollLayoutBoxEx::kMessageScroll, 0, p.recordViewHerbGrid.GetTop() - 200, 0, 1);
    QTest::qWait(100);
    const QRect herbs =
        onScreen("高级表格Ex_患者_病历详情_中药处方").intersected(onScreen("滚动布局框EX_患者_病历详情"));
    const bool drawn = ScreenShots::WaitUntilShown(
        [&](const QImage& shot) { return CountPixels(shot, herbs, ScreenShots::Dark) > 100; }, 10000, &picture);
    ScreenShots::Save(picture, "PatientsScreen-record-view");
    ASSERT_TRUE(drawn);
    // The record was taken for seven doses.
    EXPECT_EQ(p.recordViewDosesLabel.GetAttribute(LabelEx::kText).ToText().ToUtf8(), "剂数：7 剂");
    const QRect doses = onScreen("标签EX_收费_剂数1").intersected(onScreen("滚动布局框EX_患者_病历详情"));
    EXPECT_GT(CountPixels(picture, doses, ScreenShots::Dark), 20) << "the doses are not drawn";
}

TEST_F(PatientsScreen, APatientsPackagesWithTheirRemainingCounts)
{
    logInBySms();
    ASSERT_FALSE(HasFatalFailure());
    static_cast<ToolBarEx&>(control("工具条EX_综合导航")).ChooseButton(4);
    PatientsPage& p = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientListGrid) == 20; }, lookUpPromisedMs()));
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(p.patientListGrid) && row < 0; ++r) {
        if (GridInspector::ElementText(p.patientListGrid, r, 0, 0) == Text("赵丽华")) {
            row = r;
        }
    }
    ASSERT_GE(row, 0);
    clickCell(p.patientListGrid, row, 0);
    // Three packages under the header row.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientPackageGrid) == 4; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    p.patientDetailNavBar.ChooseButton(2);
    const QRect packages = onScreen("高级表格EX_患者_会员套餐表");
    QImage picture;
    const bool shown = ScreenShots::WaitUntilShown(
        [&](const QImage& shot) { return CountPixels(shot, packages, ScreenShots::Dark) > 100; }, 10000, &picture);
    ScreenShots::Save(picture, "PatientsScreen-packages");
    ASSERT_TRUE(shown);
}
