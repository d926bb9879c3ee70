#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// A patient's file or a past record that the clinic never answers, answers with a frame that cannot be read, or
// answers out of order, worked by clicks on the real screen: the pick is told on the page once its look-up is given
// up, nothing stays loading, and the same row clicked again asks again; the picks after it fill from their own
// replies, and a reply for a patient picked before fills nothing. The pictures are <size>-...-pick-not-read.png and
// ...-record-not-read.png.

namespace {

// How a look-up of the pick goes astray.
enum class Fault
{
    Dropped,
    Unreadable,
};

struct LostCase
{
    const char* name;
    const char* type;
    Fault fault;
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

    // The picked patient's file whole: the name, and the visits and packages the clinic holds for that patient.
    bool fileShown(const char* name, int visitRows, int packageRows)
    {
        PatientsPage& p = page();
        return textIn(p.profile.nameBox) == name && GridInspector::RowCount(p.patientVisitGrid) == visitRows
               && GridInspector::RowCount(p.patientPackageGrid) == packageRows && !noticeShown();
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
    PatientsPage& p = page();
    if (lost.fault == Fault::Dropped) {
        clinic->DropOneReply(lost.type);
    } else {
        clinic->UnreadableInsteadOfReply(lost.type);
    }
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    clickPatient("吴俊杰");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return noticeText().find("没有读到吴俊杰的患者资料") != std::string::npos; }))
        << noticeText();
    static_cast<void>(eventually([&] { return window->noticePanelPatients.GetTransparency() == 255; }));
    shot("pick-not-read");
    EXPECT_EQ(noticeText(), "没有读到吴俊杰的患者资料，请再点一次。");
    expectNothingLoading();
    if (lost.fault == Fault::Unreadable || std::string(lost.type) == "outpatient_4004") {
        EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection) << "the connection was not made again";
        ASSERT_TRUE(eventually([&] { return window->ServerConnected(); }));
    }

    clickPatient("吴俊杰");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventually([&] { return fileShown("吴俊杰", 2, 1); }));
    EXPECT_EQ(clinic->Received("outpatient_4002").size(), 2U);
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

INSTANTIATE_TEST_SUITE_P(LostPick,
                         PatientLostLookUpScreen,
                         testing::Values(LostCase{"profile_dropped", "outpatient_4002", Fault::Dropped},
                                         LostCase{"profile_unreadable", "outpatient_4002", Fault::Unreadable},
                                         LostCase{"visits_dropped", "outpatient_4004", Fault::Dropped}),
                         [](const testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

// 赵丽华's file is held, 孙海涛 picked, and his file answered before hers: his file shows, and hers, when it comes,
// fills nothing.
TEST_F(PatientLookUpScreen, AFileAnsweredOutOfOrderFillsOnlyItsOwnPick)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    clinic->HoldReplies("outpatient_4002");
    clickPatient("赵丽华");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    clickPatient("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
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
