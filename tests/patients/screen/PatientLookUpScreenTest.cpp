#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// A patient's file or a past record that the clinic never answers, answers with a frame that cannot be read, or
// answers out of order, worked by clicks on the real screen: the pick is told on the page once its look-up is given
// up, nothing stays loading, and the same row clicked again asks again; a file whose reply could not be read is asked
// again on the connection made again and fills; the picks after it fill from their own replies, and a reply for a
// patient picked before fills nothing. The pictures are <size>-...-pick-not-read.png, ...-pick-read-again.png and
// ...-record-not-read.png.

namespace {

// A look-up of the pick whose reply the network loses, the connection kept.
struct LostCase
{
    const char* name;
    const char* type;
};

void PrintTo(const LostCase& lost, std::ostream* out)
{
    *out << lost.name;
}

class PatientLookUpScreen : public PatientsScreenFixture
{
protected:
    std::string noticeText() const { return textIn(window->noticeLabelPatients); }
    bool noticeShown() const { return control("分组框EX_患者_顶部提示框").GetVisual(); }

    // The patients page open, 赵丽华's file asked for and its answer held, and 孙海涛 clicked meanwhile.
    void pickHimWhileHerFileIsHeld()
    {
        openPatientsPage();
        ASSERT_FALSE(HasFatalFailure());
        clinic->HoldReplies("outpatient_4002");
        clickPatient("赵丽华");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
        clickPatient("孙海涛");
    }

    // The picked patient's file whole: the name, and the visits and packages the clinic holds for that patient.
    bool fileShown(const char* name, int visitRows, int packageRows)
    {
        PatientsPage& p = page();
        return textIn(p.profile.nameBox) == name && GridInspector::RowCount(p.patientVisitGrid) == visitRows
               && GridInspector::RowCount(p.patientPackageGrid) == packageRows && !noticeShown();
    }

    // The files of 吴俊杰, 赵丽华 and 李建国 picked one after the other each fill from their own replies, and the last
    // can be changed.
    void pickThreeInTurn(size_t profilesAskedBefore)
    {
        PatientsPage& p = page();
        clickPatient("吴俊杰");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(eventually([&] { return fileShown("吴俊杰", 2, 1); }));
        EXPECT_EQ(clinic->Received("outpatient_4002").size(), profilesAskedBefore + 1);
        clickPatient("赵丽华");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(eventually([&] { return fileShown("赵丽华", 2, 4); }));
        EXPECT_EQ(textIn(p.profile.packageIdLabel), "13957183360");
        clickPatient("李建国");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(eventually([&] { return fileShown("李建国", 2, 1); }));
        EXPECT_EQ(textIn(p.profile.packageIdLabel), "暂无套餐");
        clickDrawn(centreOf("图片框EX_患者_修改患者信息"));
        EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.nameBox)) << "the file read after a lost one cannot be changed";
    }

    // No file is shown or awaited: the form's placeholders, read-only, no visits, no packages, no loading notice.
    void expectNothingLoading()
    {
        PatientsPage& p = page();
        EXPECT_EQ(textIn(p.profile.nameBox), "姓名");
        EXPECT_FALSE(ExuiInspector::IsEnabled(p.profile.nameBox));
        EXPECT_EQ(GridInspector::RowCount(p.patientVisitGrid), 1) << "visits of a file not read are shown";
        EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1);
        EXPECT_TRUE(eventually([&] { return !noticeShown(); })) << "the notice stays";
        EXPECT_EQ(noticeText().find("正在加载"), std::string::npos);
    }

private:
    LookUpBoundShortened m_bound{std::chrono::milliseconds(2000)};
};

class PatientLostLookUpScreen : public PatientLookUpScreen, public testing::WithParamInterface<LostCase>
{
};

} // namespace

// The file of 吴俊杰 is not read: once its look-up is given up the page says so and loads nothing; his row clicked
// again brings his file, and two patients picked after him fill from their own replies.
TEST_P(PatientLostLookUpScreen, APickNotAnsweredIsToldAndCanBePickedAgain)
{
    const LostCase& lost = GetParam();
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropOneReply(lost.type);
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    clickPatient("吴俊杰");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return noticeText().find("没有读到吴俊杰的患者资料") != std::string::npos; }))
        << noticeText();
    static_cast<void>(eventually([&] { return window->noticePanelPatients.GetTransparency() == 255; }));
    shot("pick-not-read");
    EXPECT_EQ(noticeText(), "没有读到吴俊杰的患者资料，请再点一次。");
    expectNothingLoading();
    // Past its bound the look-up loses the connection's order: the desk connects again.
    EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection) << "the connection was not made again";
    ASSERT_TRUE(eventually([&] { return window->ServerConnected(); }));

    pickThreeInTurn(1);
}

INSTANTIATE_TEST_SUITE_P(LostPick,
                         PatientLostLookUpScreen,
                         testing::Values(LostCase{"profile_dropped", "outpatient_4002"},
                                         LostCase{"visits_dropped", "outpatient_4004"}),
                         [](const testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

// The reply to 吴俊杰's profile cannot be read: nobody can tell whose a later reply is, so the desk connects again and
// asks for his profile once more on the new connection. His file fills whole, nothing says it was not read, and the
// patients picked after him fill from their own replies.
TEST_F(PatientLookUpScreen, AFileWhoseReplyCannotBeReadIsAskedAgainOnTheNewConnection)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    clinic->UnreadableInsteadOfReply("outpatient_4002");
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    clickPatient("吴俊杰");
    ASSERT_FALSE(HasFatalFailure());
    // Made again, the connection is logged in before the profile is asked again: longer than a reply takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileShown("吴俊杰", 2, 1); }, 20000)) << noticeText();
    shot("pick-read-again");
    EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection) << "the connection was not made again";
    EXPECT_EQ(clinic->Received("outpatient_4002").size(), 2U) << "the profile was not asked again once";
    EXPECT_EQ(noticeText().find("没有读到"), std::string::npos) << noticeText();
    EXPECT_TRUE(ExuiInspector::IsShown(page().patientListGrid));

    pickThreeInTurn(2);
}

// 赵丽华's file is held, 孙海涛 picked meanwhile, and his file answered before hers: his profile waits until hers is
// past its bound, and is asked on the connection made again, where it is held too; his answered first shows, and
// hers, when it comes, fills nothing.
TEST_F(PatientLookUpScreen, AFileAnsweredOutOfOrderFillsOnlyItsOwnPick)
{
    pickHimWhileHerFileIsHeld();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 2; }));

    clinic->ReleaseNewestHeld();
    ASSERT_TRUE(eventually([&] { return textIn(p.profile.nameBox) == "孙海涛"; }));
    clinic->ReleaseHeld();
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(textIn(p.profile.nameBox), "孙海涛");
    EXPECT_EQ(textIn(p.profile.phoneBox), "13819190273");
    EXPECT_EQ(textIn(p.profile.packageIdLabel), "暂无套餐");
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1) << "赵丽华's packages are shown under 孙海涛";
    EXPECT_TRUE(eventually([&] { return !noticeShown(); }));
}

// 赵丽华's file is held, and 孙海涛 picked meanwhile, well within her bound: his profile waits for her answer, with the
// page saying that his file is loading. Hers, when it comes, fills nothing; his follows and shows.
TEST_F(PatientLookUpScreen, AFileAnsweredAfterALaterPickFillsOnlyThatPick)
{
    const LookUpBoundShortened held{std::chrono::minutes(2)};
    pickHimWhileHerFileIsHeld();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_4002").size(), 1U) << "a second profile left before the first's answer";
    EXPECT_EQ(clinic->HeldCount(), 1U);
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(noticeText(), "正在加载患者信息，请稍后......");
    EXPECT_EQ(textIn(p.profile.nameBox), "姓名");

    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return textIn(p.profile.nameBox) == "孙海涛"; }));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(textIn(p.profile.nameBox), "孙海涛");
    EXPECT_EQ(textIn(p.profile.phoneBox), "13819190273");
    EXPECT_EQ(textIn(p.profile.packageIdLabel), "暂无套餐");
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1) << "赵丽华's packages are shown under 孙海涛";
    EXPECT_EQ(clinic->Received("outpatient_4002").size(), 2U);
    EXPECT_TRUE(eventually([&] { return !noticeShown(); }));
}

// A past record of 张秀英 is not read: the record view closes once its look-up is given up and the page says so;
// the visit double-clicked again shows the record.
TEST_F(PatientLookUpScreen, ARecordNotAnsweredIsToldAndCanBeOpenedAgain)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    pick("张秀英");
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(barItem(p.patientDetailNavBar, 1));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 4; }));

    clinic->DropOneReply("outpatient_4005");
    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.recordViewBox); }));
    ASSERT_TRUE(eventually([&] { return noticeText().find("没有读到") != std::string::npos; })) << noticeText();
    static_cast<void>(eventually([&] { return window->noticePanelPatients.GetTransparency() == 255; }));
    shot("record-not-read");
    EXPECT_EQ(noticeText(), "没有读到这次就诊的病历，请再双击一次。");
    EXPECT_FALSE(ExuiInspector::IsShown(p.recordViewBox)) << "the view of a record not read stays open";
    EXPECT_FALSE(ExuiInspector::IsShown(p.recordViewMask));

    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    EXPECT_TRUE(eventually([&] { return textIn(p.recordViewNameBox) == "张秀英"; }));
    EXPECT_GT(GridInspector::RowCount(p.recordViewGrid), 0);
    EXPECT_EQ(clinic->Received("outpatient_4005").size(), 2U);
}
