#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/NoticeCover.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <ostream>
#include <string>

// The day's waiting list asked for while the clinic loses its answer, with the connection kept or closed as the
// request leaves, once when the doctor comes back to the outpatient page from the charge desk and once after 接诊:
// the list is never left frozen, it is right (the walk-in received meanwhile is in it) once the desk has asked again
// on its own, and a click on a row drawn opens the visit drawn there.

namespace {

constexpr std::chrono::milliseconds kLookUpBound{1500};

enum class Asked
{
    // Entering the page, from the charge desk, while a walk-in is received at another desk.
    OnEntering,
    // After 接诊, whose walk-in is the list's new row.
    AfterReceiving,
};

enum class Lost
{
    // The reply lost, the connection kept.
    ReplyLost,
    // The connection closed as the request leaves.
    ConnectionClosed,
};

struct LostList
{
    const char* name;
    Asked asked;
    Lost lost;
};

void PrintTo(const LostList& list, std::ostream* out)
{
    *out << list.name;
}

class LostListScreen : public OutpatientScreenFixture
{
protected:
    void SetUp() override
    {
        OutpatientScreenFixture::SetUp();
        shortenLookUpBound(kLookUpBound);
    }

    // A walk-in received at another desk: the clinic's list has a thirteenth visit.
    void walkInAtAnotherDesk()
    {
        clinic->Change([](ClinicState& state) {
            Json::Value& visits = state.Data().Root()["visits"];
            Json::Value visit;
            visit["medical_record_number"] = "MZ20261217013";
            visit["patient_id"] = "";
            visit["name"] = "匿名患者";
            visit["gender"] = "-1";
            visit["age"] = "";
            visit["phone_number"] = "";
            visit["doctor"] = "王若兰";
            visit["time_appointment"] = state.Data().Root()["today"].asString() + " 17:00:00";
            visit["reception_status_data"] = "待诊";
            for (const char* key : {"amount", "actual_received_amount", "refund_amount", "unpaid_amount"}) {
                visit[key] = "0.00";
            }
            visits.append(visit);
        });
    }
};

class WaitingListLostScreen : public LostListScreen, public testing::WithParamInterface<LostList>
{
};

TEST_P(WaitingListLostScreen, TheListIsRightAfterwardsAndAClickOpensTheVisitDrawn)
{
    const LostList& lost = GetParam();
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.waitingListGrid;
    const size_t asked = clinic->Received("outpatient_1001").size();
    if (lost.asked == Asked::OnEntering) {
        // The charge desk's queue is drawn where the waiting list stands.
        clickPage(2);
        auto& queue = dynamic_cast<AdvancedGridEx&>(control("高级表格Ex_收费_待收费表"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return queue.GetItemCount() == 8 && queue.LockCount() == 0; }, lookUpPromisedMs()));
        walkInAtAnotherDesk();
    }
    if (lost.lost == Lost::ReplyLost) {
        clinic->DropOneReply("outpatient_1001");
    } else {
        clinic->DropConnectionInsteadOfReply("outpatient_1001");
    }
    if (lost.asked == Asked::OnEntering) {
        clickPage(1);
    } else {
        clickAt(onScreen("按钮EX_门诊_左布局_接诊").center());
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1001").size() > asked; }, lookUpPromisedMs()));
    if (lost.lost == Lost::ReplyLost) {
        ASSERT_GT(list.LockCount(), 0);
        clickAt(cellOnScreen(list, kHeXiuzhen, 0));
        if (lost.asked == Asked::OnEntering) {
            // Frozen as the page was chosen, the list may show what the charge desk drew there: a click on it opens
            // nothing until it has been drawn again.
            QCoreApplication::processEvents();
            EXPECT_TRUE(p.consultation.currentRecordNumber.IsEmpty()) << p.consultation.currentRecordNumber.ToUtf8();
            EXPECT_EQ(clinic->Received("outpatient_1008").size(), 0u);
        } else {
            // Frozen since 接诊 was pressed, the list still draws the rows it holds: the click opens the visit drawn.
            EXPECT_TRUE(QTest::qWaitFor([&] { return recordShown("MZ20261217010"); }, lookUpPromisedMs()));
            EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "何秀珍");
        }
    }

    // Asked again on its own, on the connection made again: the walk-in is listed, and the list is drawn again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return GridInspector::RowCount(list) == 13 && list.LockCount() == 0
                   && GridInspector::ElementText(list, 12, 0, 0) == Text("匿名");
        },
        static_cast<int>(kLookUpBound.count()) + 20000))
        << "rows " << GridInspector::RowCount(list) << ", frozen " << list.LockCount();
    EXPECT_GE(clinic->Received("outpatient_1001").size(), asked + 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, lookUpPromisedMs()));
    shot("list-after-lost-request");

    // The row drawn is the visit opened.
    const std::string drawn = GridInspector::ElementText(list, kLinWanqing, 0, 0).ToUtf8();
    EXPECT_EQ(drawn, "林婉清");
    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), drawn);
    openVisit(12, "MZ20261217013");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "匿名患者");
    EXPECT_EQ(list.LockCount(), 0);
}

// The list lost as the page is chosen, and lost again when the desk asks for it again on its own: the page says that
// its list may be out of date, nothing stays frozen, and the list is right once the page is chosen again.
TEST_F(LostListScreen, ALostListLostAgainIsToldOutOfDate)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.waitingListGrid;
    clickPage(2);
    auto& queue = dynamic_cast<AdvancedGridEx&>(control("高级表格Ex_收费_待收费表"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return queue.GetItemCount() == 8 && queue.LockCount() == 0; }, lookUpPromisedMs()));
    walkInAtAnotherDesk();
    const size_t asked = clinic->Received("outpatient_1001").size();
    clinic->DropOneReply("outpatient_1001");
    clickPage(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1001").size() == asked + 1; }, lookUpPromisedMs()));
    // The next one, the desk's own asking again, is lost too.
    clinic->DropOneReply("outpatient_1001");
    // Just above the right column, clear of the visit's bar, and until the list is answered.
    const auto toldOutOfDate = [] {
        for (const Notification::Shown& notice : Notification::Open()) {
            if (notice.text == Text("列表可能不是最新的，请稍后再进入本页")) {
                return notice.anchorName.ToUtf8() == "分组框EX_门诊页面_右侧布局";
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(toldOutOfDate, 2 * static_cast<int>(kLookUpBound.count()) + 20000))
        << "not told out of date";
    EXPECT_EQ(clinic->Received("outpatient_1001").size(), asked + 2);
    EXPECT_EQ(list.LockCount(), 0);
    EXPECT_EQ(GridInspector::RowCount(list), 12);
    ASSERT_TRUE(QTest::qWaitFor([] { return !NoticeCover::Drawn("列表可能不是最新的").isEmpty(); }, 2000));
    EXPECT_EQ(NoticeCover::Covered("列表可能不是最新的"), "") << "the notice covers what a person reads";
    shot("list-out-of-date");

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, lookUpPromisedMs()));
    clickPage(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(list) == 13 && list.LockCount() == 0; },
                                lookUpPromisedMs()));
    openVisit(12, "MZ20261217013");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "匿名患者");
}

const LostList kLostLists[] = {
    {"EnteringReplyLost", Asked::OnEntering, Lost::ReplyLost},
    {"EnteringConnectionClosed", Asked::OnEntering, Lost::ConnectionClosed},
    {"ReceivingReplyLost", Asked::AfterReceiving, Lost::ReplyLost},
    {"ReceivingConnectionClosed", Asked::AfterReceiving, Lost::ConnectionClosed},
};

INSTANTIATE_TEST_SUITE_P(Lists,
                         WaitingListLostScreen,
                         testing::ValuesIn(kLostLists),
                         [](const testing::TestParamInfo<LostList>& info) { return std::string(info.param.name); });

} // namespace
