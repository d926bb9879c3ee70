#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/RowCaches.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The management page's fee lists while the clinic loses their answers: a list lost once is asked again and shows, one
// lost twice is told out of date over its list. Pictures: <size>-AdminListReplies-*.png.

namespace {

constexpr const char* kListType = "outpatient_8009";
constexpr const char* kOutOfDate = "列表可能不是最新的，请稍后再进入本页";

class AdminListReplies : public AdminListsFixture
{
protected:
    // The control over which a notice with `text` is open now; empty when none is.
    static std::string noticeAnchor(const char* text)
    {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() == text) {
                return shown.anchorName.ToUtf8();
            }
        }
        return std::string();
    }
};

} // namespace

// The departments and the staff asked for at the log-in, both answers lost on the network (the connection kept): at
// the look-up bound the desk makes its connection again and asks for each once more, as for every list, and the desk
// holds the clinic's departments and staff before the person first opens the management page.
TEST_F(AdminListReplies, TheListsAskedAtLogInAreAskedAgainWhenLost)
{
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    departmentRows.Clear();
    staffRows.Clear();
    clinic->DropOneReply("outpatient_8001");
    clinic->DropOneReply("outpatient_8005");
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return clinic->Received("outpatient_8001").size() == 2 && clinic->Received("outpatient_8005").size() == 2;
        },
        lookUpPromisedMs()))
        << "departments asked " << clinic->Received("outpatient_8001").size() << " times, staff "
        << clinic->Received("outpatient_8005").size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return departmentRows.Count() == static_cast<size_t>(rowsAtStart(List::Departments))
                   && staffRows.Count() == static_cast<size_t>(rowsAtStart(List::Staff));
        },
        lookUpPromisedMs()))
        << "departments " << departmentRows.Count() << ", staff " << staffRows.Count();
    EXPECT_TRUE(noticeAnchor(kOutOfDate).empty());
    shot("log-in-lists-asked-again");
}

// 办卡套餐 chosen on the fee bar and its answer lost on the network (the connection kept): at the look-up bound the
// desk makes its connection again, asks for the list once more, and the cards show. 治疗理疗 chosen and lost twice: the
// line heading that list says it may be out of date, nothing more is asked, and the list draws only rows a click acts
// on; chosen again, it is asked anew and shows.
TEST_F(AdminListReplies, ALostFeeListIsAskedAgainOnceThenToldOutOfDate)
{
    openList(List::OtherFees);
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page();
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));

    AdvancedGridEx& cards = p.fees.card.grid;
    size_t asked = clinic->Received(kListType).size();
    clinic->DropOneReply(kListType);
    clickDrawn(barItem(p.feeKindNavBar, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.GetItemCount() == 3; }, lookUpPromisedMs()))
        << "rows shown: " << cards.GetItemCount() - 1;
    EXPECT_EQ(cellText(cards, 1, 0), "推拿十次卡");
    EXPECT_EQ(clinic->Received(kListType).size(), asked + 2);
    EXPECT_EQ(TextMember(clinic->Received(kListType).back(), "ServiceType"), "办卡套餐");
    EXPECT_TRUE(noticeAnchor(kOutOfDate).empty());
    shot("fee-list-asked-again");

    AdvancedGridEx& treatments = p.fees.treatment.grid;
    asked = clinic->Received(kListType).size();
    clinic->DropOneReply(kListType);
    clickDrawn(barItem(p.feeKindNavBar, 1));
    ASSERT_TRUE(eventually([&] { return clinic->Received(kListType).size() == asked + 1; }));
    clinic->DropOneReply(kListType);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticeAnchor(kOutOfDate).empty(); }, lookUpPromisedMs()))
        << "the list lost twice was not told";
    EXPECT_EQ(noticeAnchor(kOutOfDate), p.fees.treatment.hint.LayoutName().ToUtf8());
    EXPECT_FALSE(QTest::qWaitFor([&] { return clinic->Received(kListType).size() > asked + 2; }, 3000))
        << "the list was asked a third time";
    EXPECT_EQ(GridInspector::RowCount(treatments), static_cast<int>(FeeRows(FeeList::Treatment).Count()) + 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return !NoticeCover::Drawn(kOutOfDate).isEmpty(); }, 2000));
    EXPECT_EQ(NoticeCover::Covered(kOutOfDate), "") << "the notice covers what a person reads";
    shot("fee-list-out-of-date");

    clickDrawn(barItem(p.feeKindNavBar, 1));
    ASSERT_TRUE(eventually([&] { return treatments.GetItemCount() > 1; }));
    EXPECT_EQ(cellText(treatments, 1, 0), "针灸");
    EXPECT_EQ(GridInspector::RowCount(treatments), static_cast<int>(FeeRows(FeeList::Treatment).Count()) + 1);
}
