#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/JsonObject.h"
#include "common/TextArray.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/screen/NoticeCover.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// The charge desk settles 吴俊杰's visit, or the pharmacy hands out 朱永康's herbs, and the queue the desk asks for
// right after is lost: its reply never comes (the connection kept), or the connection closes as it leaves. Worked by
// clicks on the real screen: once the desk has connected again the queue shows the visit as the clinic holds it, or,
// lost a second time, the page says its list may be out of date; the rows drawn are always the rows a click opens.
// Pictures: <size>-<test>-<case>-<state>.png.

namespace {

constexpr const char* kOutOfDate = "列表可能不是最新的，请稍后再进入本页";

} // namespace

namespace {

enum class Loss
{
    // The reply never comes and the connection stays open.
    ReplyDropped,
    // The clinic closes the connection instead of answering.
    ConnectionClosed,
    // The reply never comes, nor the reply to the queue asked again on the new connection.
    ReplyDroppedTwice,
};

struct LostQueueCase
{
    const char* name;
    bool charging;
    Loss loss;
};

void PrintTo(const LostQueueCase& lost, std::ostream* out)
{
    *out << lost.name;
}

class DeskLostQueueScreen : public DeskScreenFixture, public testing::WithParamInterface<LostQueueCase>
{
protected:
    void SetUp() override
    {
        DeskScreenFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A closed connection is made again after a short countdown, not five seconds of it.
        window->SetCountdownStepForTesting(50);
    }

    // What the case's desk shows and names: the visit its press acts on, and that row's status before and after.
    struct Desk : DeskControls
    {
        int row = 0;
        const char* number = "";
        const char* patient = "";
        const char* before = "";
        const char* after = "";
    };
    Desk desk() const
    {
        const bool charging = GetParam().charging;
        if (charging) {
            return {deskControls(charging), 6, "MZ20261217007", "吴俊杰", "待收", "已收"};
        }
        return {deskControls(charging), 5, "MZ20261217006", "朱永康", "待发药", "已发"};
    }

    static std::string statusOf(const Desk& d, int row)
    {
        return GridInspector::ElementText(*d.queue, row, 0, 3).ToUtf8();
    }

    // Every row drawn is the visit of the same entry of the row cache, which a click on it opens.
    static void expectRowsAreTheCache(const Desk& d)
    {
        ASSERT_EQ(static_cast<size_t>(d.queue->GetItemCount()), d.rows->Count());
        for (int row = 0; row < d.queue->GetItemCount(); ++row) {
            JsonObject visit;
            visit.Parse(d.rows->Get(static_cast<size_t>(row)));
            EXPECT_EQ(GridInspector::ElementText(*d.queue, row, 0, 0), visit.GetString("name")) << "row " << row;
        }
    }

    // The case's press: 吴俊杰's 84.10 settled by 微信支付, or 朱永康's herbs handed out; the queue it asks for after
    // is lost as the case says.
    void pressAndLoseTheQueue(const Desk& d)
    {
        const LostQueueCase& lost = GetParam();
        if (lost.charging) {
            checkoutByWeChat("84.10");
        } else {
            openVisit(3, *d.queue, *d.sheet, d.row);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(QTest::qWaitFor([&] { return pharmacy().dispenseButton.GetVisual(); }, lookUpPromisedMs()));
            clickAt(onScreen("按钮EX_药房_发药").center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return pharmacy().confirmBox.GetVisual(); }, lookUpPromisedMs()));
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(statusOf(d, d.row), d.before);
        const size_t asked = clinic->Received(d.queueType).size();
        if (lost.loss == Loss::ConnectionClosed) {
            clinic->DropConnectionInsteadOfReply(d.queueType);
        } else {
            clinic->DropOneReply(d.queueType);
        }
        clickAt(onScreen(lost.charging ? "按钮EX_收费_完成收费" : "按钮EX_药房_提示框_确认发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(d.queueType).size() > asked; }, lookUpPromisedMs()));
        EXPECT_EQ(visitStatus(d.number), lost.charging ? "已收" : "已发药");
        if (lost.loss == Loss::ReplyDroppedTwice) {
            // The queue asked again on the new connection is lost too.
            clinic->DropOneReply(d.queueType);
        }
        // The desk's own answer has come: the sheet is stamped with what the clinic did.
        if (lost.charging) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return clinic->Received("outpatient_2002").size() == 1; }, lookUpPromisedMs()));
        } else {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return clinic->Received("outpatient_3002").size() == 1; }, lookUpPromisedMs()));
        }
        if (lost.loss != Loss::ConnectionClosed) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return lost.charging ? charge().chargePaidStamp.GetVisual() : pharmacy().dispensedStamp.GetVisual();
                },
                lookUpPromisedMs()));
            EXPECT_EQ(statusOf(d, d.row), d.before);
            shot("queue-on-its-way");
        }
    }

    // A click on the row drawn for the case's visit opens that visit; from a queue that is right again, stamped as
    // the clinic holds it.
    void expectTheRowOpensItsVisit(const Desk& d, bool queueRight)
    {
        clickRow(*d.queue, d.row);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return shown(d.patientBox) == d.patient && d.sheet->GetItemCount() > 1 && d.sheet->LockCount() == 0;
            },
            lookUpPromisedMs()));
        if (GetParam().charging) {
            EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "84.10");
        }
        if (!queueRight) {
            return;
        }
        if (GetParam().charging) {
            ChargePage& c = charge();
            EXPECT_TRUE(c.chargePaidStamp.GetVisual());
            EXPECT_TRUE(c.refundButton.GetVisual());
            EXPECT_FALSE(c.checkoutButton.GetVisual());
        } else {
            PharmacyPage& p = pharmacy();
            EXPECT_TRUE(p.dispensedStamp.GetVisual());
            EXPECT_FALSE(p.dispenseButton.GetVisual());
        }
    }

    // The page says its queue may be out of date across the top of the column right of the sheet, clear of the
    // queue's rows and of the sheet's boxes and buttons; the words stay until the queue is answered.
    bool toldOutOfDate() const
    {
        const std::string rightColumn = GetParam().charging ? "分组框EX_收费_右侧布局" : "分组框EX_药房_右侧布局";
        for (const Notification::Shown& notice : Notification::Open()) {
            if (notice.text.ToUtf8() == kOutOfDate) {
                return notice.anchorName.ToUtf8() == rightColumn;
            }
        }
        return false;
    }

private:
    // A queue not answered within 1.5 s is given up: the real bound is 8 s.
    LookUpBoundShortened m_bound{std::chrono::milliseconds(1500)};
};

} // namespace

TEST_P(DeskLostQueueScreen, TheQueueIsRightAfterTheReconnectOrSaysItMayBeOutOfDate)
{
    const LostQueueCase& lost = GetParam();
    const Desk d = desk();
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    pressAndLoseTheQueue(d);
    ASSERT_FALSE(HasFatalFailure());

    if (lost.loss == Loss::ReplyDroppedTwice) {
        // Asked again and not answered either: the page says its list may be out of date, and what it draws is still
        // the list a click acts on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toldOutOfDate(); }, 15000)) << "not told out of date";
        EXPECT_EQ(clinic->Received(d.queueType).size(), 3U) << "entered, pressed, and asked again once";
        EXPECT_GE(RequestsInFlight::OnTheConnection().Connection(), connection + 2);
        ASSERT_TRUE(QTest::qWaitFor([] { return !NoticeCover::Drawn(kOutOfDate).isEmpty(); }, 2000));
        EXPECT_EQ(NoticeCover::Covered(kOutOfDate), "") << "the notice covers what a person reads";
        EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(kOutOfDate)));
        shot("queue-out-of-date");
        expectRowsAreTheCache(d);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(statusOf(d, d.row), d.before);
        // The visit the row names opens; its stamp is the stale row's, which the notice has warned of.
        expectTheRowOpensItsVisit(d, false);
        ASSERT_FALSE(HasFatalFailure());
        // Coming back to the page asks for the queue anew.
        clickPage(lost.charging ? 3 : 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() != d.page; }, lookUpPromisedMs()));
        clickPage(d.page);
    }

    // The desk has connected again, and the queue shows the visit as the clinic holds it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return d.queue->GetItemCount() == 8 && statusOf(d, d.row) == d.after
                   && RequestsInFlight::OnTheConnection().Connection() > connection;
        },
        25000))
        << "the row reads " << statusOf(d, d.row);
    EXPECT_TRUE(window->ServerConnected());
    shot("queue-right-again");
    expectRowsAreTheCache(d);
    ASSERT_FALSE(HasFatalFailure());
    expectTheRowOpensItsVisit(d, true);
    ASSERT_FALSE(HasFatalFailure());
    shot("visit-opened-from-its-row");
}

// The queue was lost twice and the page said it may be out of date; the row of the visit just settled or dispensed
// still reads as before. Clicked, it opens the visit without the row's old status: no stamp and no 收费 or 发药 until
// the queue the click asks for gives the visit's own, which then stamps the sheet.
class DeskStaleQueueScreen : public DeskLostQueueScreen
{
};

TEST_P(DeskStaleQueueScreen, ARowClickedAfterTheQueueMayBeOutOfDateIsStampedByItsOwnAnswer)
{
    const LostQueueCase& lost = GetParam();
    const Desk d = desk();
    pressAndLoseTheQueue(d);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldOutOfDate(); }, 15000)) << "not told out of date";
    ASSERT_EQ(statusOf(d, d.row), d.before);

    const size_t asked = clinic->Received(d.queueType).size();
    clinic->HoldReplies(d.queueType);
    clickRow(*d.queue, d.row);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown(d.patientBox) == d.patient && d.sheet->GetItemCount() > 1 && d.sheet->LockCount() == 0; },
        lookUpPromisedMs()));
    shot("row-clicked-queue-on-its-way");
    EXPECT_TRUE(toldOutOfDate()) << "the notice went before the queue was answered";
    EXPECT_EQ(NoticeCover::Covered(kOutOfDate), "") << "the notice covers the open sheet";
    if (lost.charging) {
        ChargePage& c = charge();
        EXPECT_FALSE(c.chargeUnpaidStamp.GetVisual()) << "stamped 待收 from the old row";
        EXPECT_FALSE(c.checkoutButton.GetVisual()) << "a settled bill offered for charging";
        EXPECT_FALSE(c.chargePaidStamp.GetVisual());
        EXPECT_FALSE(c.chargeArrearsStamp.GetVisual());
    } else {
        PharmacyPage& p = pharmacy();
        EXPECT_FALSE(p.notDispensedStamp.GetVisual()) << "stamped 未发药 from the old row";
        EXPECT_FALSE(p.dispenseButton.GetVisual()) << "herbs handed out offered again";
        EXPECT_FALSE(p.dispensedStamp.GetVisual());
    }

    // The click asked for the queue anew.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()))
        << "queues asked since the click: " << clinic->Received(d.queueType).size() - asked;
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(d, d.row) == d.after; }, lookUpPromisedMs()));
    if (lost.charging) {
        ChargePage& c = charge();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual(); }, lookUpPromisedMs()));
        EXPECT_TRUE(c.refundButton.GetVisual());
        EXPECT_FALSE(c.checkoutButton.GetVisual());
        EXPECT_FALSE(c.chargeUnpaidStamp.GetVisual());
    } else {
        PharmacyPage& p = pharmacy();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual(); }, lookUpPromisedMs()));
        EXPECT_FALSE(p.dispenseButton.GetVisual());
        EXPECT_FALSE(p.notDispensedStamp.GetVisual());
    }
    EXPECT_FALSE(toldOutOfDate()) << "the notice stays over a queue answered since";
    // The row stays the open one, drawn as picked.
    EXPECT_EQ(d.queue->GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt(), d.row);
    shot("stamped-by-its-own-answer");
}

INSTANTIATE_TEST_SUITE_P(
    ChargeAndPharmacy,
    DeskLostQueueScreen,
    testing::Values(LostQueueCase{"charge_queue_reply_dropped", true, Loss::ReplyDropped},
                    LostQueueCase{"charge_queue_sent_as_the_connection_closes", true, Loss::ConnectionClosed},
                    LostQueueCase{"charge_queue_lost_twice", true, Loss::ReplyDroppedTwice},
                    LostQueueCase{"pharmacy_queue_reply_dropped", false, Loss::ReplyDropped},
                    LostQueueCase{"pharmacy_queue_sent_as_the_connection_closes", false, Loss::ConnectionClosed},
                    LostQueueCase{"pharmacy_queue_lost_twice", false, Loss::ReplyDroppedTwice}),
    [](const testing::TestParamInfo<LostQueueCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ChargeAndPharmacy,
                         DeskStaleQueueScreen,
                         testing::Values(LostQueueCase{"charge_queue_lost_twice", true, Loss::ReplyDroppedTwice},
                                         LostQueueCase{"pharmacy_queue_lost_twice", false, Loss::ReplyDroppedTwice}),
                         [](const testing::TestParamInfo<LostQueueCase>& info) {
                             return std::string(info.param.name);
                         });
