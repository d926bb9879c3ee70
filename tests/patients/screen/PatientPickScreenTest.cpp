#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "patients/PatientsPage.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// A patient picked while the clinic is slow to send the file, worked by clicks and keys on the real screen: until
// the file of the patient picked now has come, the profile shows nothing of the patient shown before nor of one
// picked before whose file comes late, takes no typing, and no press acts on it; the record view opened on a past
// visit shows nothing of the record read before until its own record has come. The pictures are
// <size>-...-picked-while-loading.png and ...-record-loading.png.

namespace {

class PatientPickScreen : public PatientsScreenFixture
{
protected:
    // The profile shows none of a patient's file: the form's placeholders, no visits, no packages, no account.
    void expectNoFileShown()
    {
        PatientsPage& p = page();
        EXPECT_EQ(textIn(p.profile.nameBox), "姓名");
        EXPECT_EQ(textIn(p.profile.ageBox), "年龄");
        EXPECT_EQ(textIn(p.profile.phoneBox), "手机号");
        EXPECT_EQ(GridInspector::RowCount(p.patientVisitGrid), 1) << "visits of another patient are shown";
        EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1) << "packages of another patient are shown";
        EXPECT_EQ(textIn(p.profile.packageIdLabel), "——");
    }

    // Presses on the profile do nothing: the edit picture opens no change, 绑 定 套 餐 no binding, and what is typed
    // into the name box goes nowhere.
    void expectPressesDoNothing()
    {
        PatientsPage& p = page();
        clickDrawn(centreOf("图片框EX_患者_修改患者信息"));
        EXPECT_TRUE(p.profile.Mode().IsEmpty());
        EXPECT_FALSE(ExuiInspector::IsShown(p.profile.saveButton));
        clickDrawn(centreOf("按钮EX_患者_绑定套餐"));
        EXPECT_FALSE(ExuiInspector::IsShown(p.packages.bindWindow)) << "a binding opened for a file not shown";
        EXPECT_FALSE(ExuiInspector::IsEnabled(p.profile.nameBox));
        clickDrawn(centreOf("编辑框EX_患者_信息_姓名"));
        typeText("abc");
        EXPECT_EQ(textIn(p.profile.nameBox), "姓名");
    }

private:
    // The files are held as long as the test looks at the page: their look-ups are not given up meanwhile, however
    // slow the machine (a look-up given up is another test's).
    LookUpBoundShortened m_bound{std::chrono::minutes(2)};
};

} // namespace

TEST_F(PatientPickScreen, APatientPickedWhileTheLastOneLoadsShowsNothingOfIt)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    // 张秀英's file open whole, and one of her past records read in the record view.
    pick("张秀英");
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(barItem(p.patientDetailNavBar, 1));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 4; }));
    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return textIn(p.recordViewNameBox) == "张秀英"; }));
    clickDrawn(centreOf("按钮EX_患者_病历详情_取消"));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(p.recordViewBox); }));

    // The clinic holds the files: 赵丽华 is clicked, then 孙海涛 while hers is on its way. His profile and visits wait
    // for her answers.
    clinic->HoldReplies("outpatient_4002");
    clinic->HoldReplies("outpatient_4004");
    const size_t profiles = clinic->Received("outpatient_4002").size();
    clickPatient("赵丽华");
    ASSERT_FALSE(HasFatalFailure());
    clickPatient("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 2; }));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->HeldCount(), 2U);
    EXPECT_EQ(clinic->Received("outpatient_4002").size(), profiles + 1);
    expectNoFileShown();
    expectPressesDoNothing();
    clickDrawn(barItem(p.patientDetailNavBar, 1));
    shot("picked-while-loading");

    // 赵丽华's file and visits come while 孙海涛 is the one picked: they fill nothing, and his leave, held in turn.
    clinic->ReleaseOldestHeld();
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(
        eventually([&] { return clinic->HeldCount() == 2 && RequestsInFlight::OnTheConnection().Count() == 2; }));
    expectNoFileShown();
    expectPressesDoNothing();

    // His own come: his file whole.
    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return textIn(p.profile.nameBox) == "孙海涛"; }));
    EXPECT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 5; }));
    EXPECT_EQ(textIn(p.profile.packageIdLabel), "暂无套餐");
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1);

    // One of his past records, the clinic slow to send it: the view shows nothing of 张秀英's until his comes.
    clinic->HoldReplies("outpatient_4005");
    clickDrawn(barItem(p.patientDetailNavBar, 1));
    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1 && ExuiInspector::IsShown(p.recordViewBox); }));
    EXPECT_EQ(textIn(p.recordViewNameBox), "");
    EXPECT_EQ(GridInspector::RowCount(p.recordViewGrid), 0) << "the record read before is shown";
    EXPECT_EQ(GridInspector::RowCount(p.recordViewHerbGrid), 0) << "the herbs of the record read before are shown";
    shot("record-loading");
    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return textIn(p.recordViewNameBox) == "孙海涛"; }));
    EXPECT_GT(GridInspector::RowCount(p.recordViewGrid), 0);
}
