#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/RequestsInFlight.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The patient list whose reply the network loses, worked by clicks on the real screen: the list is asked again on the
// connection made again and shows the clinic's patients; one never answered either leaves the page saying that its
// list may be out of date, and the page entered again shows it. The pictures are <size>-...-list-asked-again.png and
// ...-list-out-of-date.png.

namespace {

constexpr const char* kOwner = "13800138000";
constexpr const char* kOutOfDate = "列表可能不是最新的，请稍后再进入本页";
// Long enough for a list given up, the connection made again and the list asked again on it, under load.
constexpr int kReconnectMs = 20000;

class PatientListLostScreen : public PatientsScreenFixture
{
protected:
    std::string noticeText() const { return textIn(window->noticeLabelPatients); }
    int listRows() const { return GridInspector::RowCount(page().patientListGrid); }

    // An item of the main navigation bar clicked where it is drawn.
    void clickNavigation(const char* caption)
    {
        const QPoint item = ScreenKeys::BarItem(control("工具条EX_综合导航"), QString::fromUtf8(caption));
        ASSERT_GE(item.x(), 0) << "no navigation item " << caption;
        clickAt(item);
    }

private:
    LookUpBoundShortened m_bound{std::chrono::milliseconds(2000)};
};

} // namespace

// The list's reply is lost on the way (the connection kept): past its bound the desk connects again and asks for the
// list once more, and the page shows the clinic's 20 patients, which a click opens.
TEST_F(PatientListLostScreen, AListNotAnsweredIsAskedAgainOnTheNewConnection)
{
    clinic->DropOneReply("outpatient_4000");
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    openPageAs(kOwner, "患者");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listRows() == 20; }, kReconnectMs)) << listRows();
    shot("list-asked-again");
    EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection) << "the connection was not made again";
    EXPECT_EQ(clinic->Received("outpatient_4000").size(), 2U);
    EXPECT_EQ(noticeText().find("列表可能不是最新的"), std::string::npos) << noticeText();
    pick("赵丽华");
}

// No answer to the list comes, nor to the list asked again: the page says its list may be out of date, and asks no
// more. Entered again once the clinic answers, the page shows the list.
TEST_F(PatientListLostScreen, AListNeverAnsweredSaysItMayBeOutOfDate)
{
    clinic->HoldReplies("outpatient_4000");
    openPageAs(kOwner, "患者");
    ASSERT_FALSE(HasFatalFailure());
    // Over the bar of the patient's file, clear of the list, and until the list is answered.
    const auto toldOutOfDate = [] {
        for (const Notification::Shown& notice : Notification::Open()) {
            if (notice.text == Text(kOutOfDate)) {
                return notice.anchorName.ToUtf8() == "工具条EX_患者_管理区_患者档案";
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(toldOutOfDate, 2 * kReconnectMs)) << "not told out of date";
    ASSERT_TRUE(QTest::qWaitFor([] { return !NoticeCover::Drawn(kOutOfDate).isEmpty(); }, 2000));
    EXPECT_EQ(NoticeCover::Covered(kOutOfDate), "") << "the notice covers what a person reads";
    shot("list-out-of-date");
    EXPECT_EQ(listRows(), 0);
    EXPECT_EQ(clinic->Received("outpatient_4000").size(), 2U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, kReconnectMs));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_4000").size(), 2U) << "the list was asked a third time by itself";

    clinic->ReleaseHeld();
    clickNavigation("首页");
    ASSERT_FALSE(HasFatalFailure());
    clickNavigation("患者");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventually([&] { return listRows() == 20; })) << listRows();
    EXPECT_EQ(clinic->Received("outpatient_4000").size(), 3U);
}
