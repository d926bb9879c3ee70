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

// 建档 pressed while a picked patient's file is on its way waits for her file, as every input does while a file loads;
// served once her file has come whole, it starts a new file whose form shows nothing of her, and the page waits for
// no file (her file, shown whole, stays picked under it, as under any new file). Clicks on two patients and 建档 are
// served in their order, each file asked once its turn comes. The patient picked again afterwards shows his own file
// whole. The pictures are <size>-...-new-file-while-loading.png and ...-new-file.png.
TEST_F(PatientPickScreen, ANewFileStartedWhileAFileLoadsWaitsForIt)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    const auto noticeShown = [&] { return control("分组框EX_患者_顶部提示框").GetVisual(); };
    // The new file as a person reads it: its placeholders and no loading notice.
    const auto expectAnEmptyNewFile = [&] {
        EXPECT_EQ(p.profile.Mode(), Text("新增"));
        EXPECT_EQ(textIn(p.profile.nameBox), "姓名");
        EXPECT_EQ(textIn(p.profile.ageBox), "年龄");
        EXPECT_EQ(textIn(p.profile.phoneBox), "手机号");
        EXPECT_EQ(textIn(p.profile.addressBox), "");
        EXPECT_TRUE(eventually([&] { return !noticeShown(); })) << "the page still says it loads a file";
    };

    // 赵丽华 clicked, the clinic slow to send her file; 建档 pressed before it comes: it waits.
    clinic->HoldReplies("outpatient_4002");
    clinic->HoldReplies("outpatient_4004");
    const size_t profiles = clinic->Received("outpatient_4002").size();
    const size_t visits = clinic->Received("outpatient_4004").size();
    clickPatient("赵丽华");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 2; }));
    const Text modeBefore = p.profile.Mode();
    clickDrawn(centreOf("按钮EX_患者_左布局_建档"));
    EXPECT_EQ(p.profile.Mode(), modeBefore) << "建档 did not wait for the file on its way";
    shot("new-file-while-loading");

    // Her file and visits come, and then 建档 is served: the new file shows nothing of hers.
    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return p.profile.Mode() == Text("新增"); })) << "建档 was not served";
    ASSERT_TRUE(eventually([&] { return RequestsInFlight::OnTheConnection().Count() == 0; }));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    expectAnEmptyNewFile();
    shot("new-file");

    // 吴俊杰 clicked, his file held; 孙海涛 clicked and 建档 pressed: served in their order once his file has come.
    clinic->HoldReplies("outpatient_4002");
    clinic->HoldReplies("outpatient_4004");
    clickPatient("吴俊杰");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 2; }));
    clickPatient("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf("按钮EX_患者_左布局_建档"));
    EXPECT_EQ(clinic->Received("outpatient_4002").size(), profiles + 2) << "a click was served before 吴俊杰's file";
    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] {
        return clinic->Received("outpatient_4002").size() == profiles + 3 && p.profile.Mode() == Text("新增")
               && RequestsInFlight::OnTheConnection().Count() == 0;
    })) << "the clicks kept were not served in their order";
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_4004").size(), visits + 3);
    expectAnEmptyNewFile();

    // Picked again, 孙海涛 shows his own file whole.
    pick("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 5; }));
    EXPECT_EQ(textIn(p.profile.packageIdLabel), "暂无套餐");
}
