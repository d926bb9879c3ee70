#include "common/exui/GridInspector.h"
#include "patients/PatientsPage.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/PatientsScreenFixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>

// A visit's record opened from a patient's visits while the clinic answers late. The wheel turned over the view while
// the record loads waits for it; once the record is shown, the person goes on turning the wheel until the herbs are
// in view, notch by notch as fast as the desk turns, and clicks the herb list where they see it: what waited is served
// before that input, and the click lands on the herb list, however slowly the desk turns.

namespace {

class RecordViewInput : public PatientsScreenFixture
{
protected:
    static bool focusIn(const ExuiControl& control)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == control.Widget() || control.Widget()->isAncestorOf(focus));
    }
};

TEST_F(RecordViewInput, AClickMadeAfterTheRecordLoadedLandsWhereItWasMade)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    clickDrawn(gridElement(p.patientListGrid, 0, 0, 0));
    ASSERT_TRUE(eventually([&] { return !control("分组框EX_患者_顶部提示框").GetVisual(); }));
    clickDrawn(barItem(p.patientDetailNavBar, 1));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 4; }));

    clinic->DelayReplies(std::chrono::milliseconds(1000));
    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return p.recordViewBox.GetVisual(); }));
    const QPoint view = onScreen("滚动布局框EX_患者_病历详情").center();
    for (int notch = 0; notch < 3; ++notch) {
        wheelAt(view, 1);
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(p.recordViewHerbGrid) == 2; }, lookUpPromisedMs()));
    clinic->DelayReplies(std::chrono::milliseconds(0));
    for (int notch = 0; notch < 40 && !drawnWhole(p.recordViewHerbGrid); ++notch) {
        wheelAt(view, 1);
    }
    // Nothing the person did is still waiting: the screen they turned the wheel on is the screen they see.
    EXPECT_TRUE(inputServed(0)) << "the wheel turned after the load still waits";
    ASSERT_TRUE(drawnWhole(p.recordViewHerbGrid));
    clickDrawn(gridCell(p.recordViewHerbGrid, 1, 0));
    EXPECT_TRUE(eventually([&] { return focusIn(p.recordViewHerbGrid); }))
        << "the click landed on " << QApplication::focusWidget()->objectName().toStdString();
    shot("herbs-clicked");
}

} // namespace
