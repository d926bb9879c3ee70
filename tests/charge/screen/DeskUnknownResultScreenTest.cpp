#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// A settlement or a dispensing whose reply never comes (held past the bound, or lost with the connection kept), or
// comes unreadable, worked by clicks and keys on the real screen: "操作结果未知" is read on the page the person is on,
// the desk connects again and the list shows the visit as the clinic holds it; the next visit opens as it is, and its
// own settlement or dispensing gets its own answer, with no second "unknown" and no notice about the first visit.
// Pictures: <size>-TheNextPressGetsItsOwnAnswer-<case>-<state>.png.

namespace {

enum class Fault
{
    // Kept back past the bound; the connection it would have come on is gone when it is let go.
    Held,
    Dropped,
    Unreadable,
};

struct UnknownCase
{
    const char* name;
    bool charging;
    Fault fault;
    // The person goes to the other desk's page while the reply is on its way.
    bool leaves;
    // The visit opened next, and how its sheet and row read when it opens.
    int nextRow;
    const char* nextPatient;
    const char* nextNumber;
    const char* stamp;
    const char* rowStatus;
    const char* arrears;
    // What the cashier receives for it.
    const char* received;
};

void PrintTo(const UnknownCase& unknown, std::ostream* out)
{
    *out << unknown.name;
}

class UnknownResultScreen : public DeskScreenFixture, public testing::WithParamInterface<UnknownCase>
{
protected:
    void TearDown() override
    {
        m_watch.stop();
        PressGuard::SetReplyBound(m_bound);
        DeskScreenFixture::TearDown();
    }

    // From now on each modal box is read and answered by a click on its first button, where it is drawn, and every
    // notice the desk shows is noted.
    void watchBoxesAndNotices()
    {
        m_watch.setInterval(20);
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            const std::string notice = window->noticeText.ToUtf8();
            if (!notice.empty() && (m_notices.empty() || m_notices.back() != notice)) {
                m_notices.push_back(notice);
            }
            QMessageBox* box = BoxAnswerer::OpenBox();
            if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
                return;
            }
            m_boxTitles.push_back(box->windowTitle().toStdString());
            m_boxTexts.push_back(box->text().toStdString());
            if (m_boxTitles.size() == 1) {
                shot("result-unknown");
            }
            const QAbstractButton* ok = box->buttons().front();
            clickAt(ok->mapToGlobal(ok->rect().center()));
        });
        m_watch.start();
    }

    std::vector<std::string> m_boxTitles;
    std::vector<std::string> m_boxTexts;
    std::vector<std::string> m_notices;

private:
    QTimer m_watch;
    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
};

} // namespace

TEST_P(UnknownResultScreen, TheNextPressGetsItsOwnAnswer)
{
    const UnknownCase& u = GetParam();
    const char* type = u.charging ? "outpatient_2002" : "outpatient_3002";
    const DeskControls d = deskControls(u.charging);
    const int page = d.page;
    // 吴俊杰 settles his 84.10; the pharmacy dispenses 朱永康's herbs.
    const int firstRow = u.charging ? 6 : 5;
    const char* firstPatient = u.charging ? "吴俊杰" : "朱永康";
    PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    AdvancedGridEx& queue = *d.queue;
    AdvancedGridEx& sheet = *d.sheet;
    const char* press = "按钮EX_收费_完成收费";
    if (u.charging) {
        checkoutByWeChat("84.10");
    } else {
        openVisit(3, queue, sheet, firstRow);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pharmacy().dispenseButton.GetVisual(); }, lookUpPromisedMs()));
        clickAt(onScreen("按钮EX_药房_发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pharmacy().confirmBox.GetVisual(); }, lookUpPromisedMs()));
        press = "按钮EX_药房_提示框_确认发药";
    }
    ASSERT_FALSE(HasFatalFailure());
    switch (u.fault) {
    case Fault::Held:
        clinic->HoldReplies(type);
        break;
    case Fault::Dropped:
        clinic->DropOneReply(type);
        break;
    case Fault::Unreadable:
        clinic->UnreadableInsteadOfReply(type);
        break;
    }
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    watchBoxesAndNotices();
    clickAt(onScreen(press).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(type).size() == 1; }, lookUpPromisedMs()));
    const int away = u.charging ? 3 : 2;
    if (u.leaves) {
        clickPage(away);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() != page; }, lookUpPromisedMs()));
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !m_boxTitles.empty() && BoxAnswerer::OpenBox() == nullptr; }, lookUpPromisedMs()))
        << "no box told the result";
    EXPECT_EQ(m_boxTitles.front(), "操作结果未知");
    // The cause: a frame that could not be read, or no reply within the bound; or, where the queue asked again on the
    // new connection came before the box was drawn, what it shows the clinic did.
    const char* cause = u.fault == Fault::Unreadable ? "与诊所的连接出了差错，已重新连接" : "诊所 2 秒内没有答复";
    const char* found = u.charging ? "先前结果未知的收费，诊所已经办理，收费列表已刷新。"
                                   : "先前结果未知的发药，诊所已经办理，药房列表已刷新。";
    EXPECT_TRUE(m_boxTexts.front().find(cause) != std::string::npos || m_boxTexts.front() == found)
        << m_boxTexts.front();
    // The box was read where the person was: a person who went to the other desk's page stays there.
    EXPECT_EQ(window->CurrentPage(), u.leaves ? away : page);

    // The desk has connected again, and the list asked for on the new connection shows the visit as the clinic holds
    // it: the clinic took the press.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected(); },
        lookUpPromisedMs()));
    if (u.fault == Fault::Held) {
        // Its connection is gone: the held reply never comes, and the clinic answers at once again.
        clinic->ReleaseHeld();
    }
    const char* taken = u.charging ? "已收" : "已发";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return queue.GetItemCount() == 8 && GridInspector::ElementText(queue, firstRow, 0, 3) == Text(taken); },
        lookUpPromisedMs()));
    if (u.charging) {
        ChargePage& c = charge();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.chargePaidStamp.GetVisual() && c.refundButton.GetVisual() && !c.checkoutButton.GetVisual();
            },
            lookUpPromisedMs()));
    } else {
        PharmacyPage& p = pharmacy();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual() && !p.dispenseButton.GetVisual(); },
                                    lookUpPromisedMs()));
    }
    if (u.leaves) {
        clickPage(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == page; }, lookUpPromisedMs()));
    }
    shot("first-visit-as-the-clinic-holds-it");

    // The next visit opens whole, as the clinic holds it.
    pickAndWait(queue, sheet, u.nextRow);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(shown(d.patientBox), u.nextPatient);
    EXPECT_TRUE(control(u.stamp).GetVisual()) << u.stamp;
    EXPECT_EQ(GridInspector::ElementText(queue, u.nextRow, 0, 3).ToUtf8(), u.rowStatus);

    // Its own press, and its own answer.
    const size_t boxes = m_boxTitles.size();
    if (u.charging) {
        ChargePage& c = charge();
        EXPECT_FALSE(c.chargePaidStamp.GetVisual());
        EXPECT_EQ(shown("标签EX_收费_欠费金额"), u.arrears);
        openCheckout();
        ASSERT_FALSE(HasFatalFailure());
        clickMethod(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == "微信支付"; }, lookUpPromisedMs()));
        typeInto("编辑框EX_收费_实收金额", u.received);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "0.00"; }, lookUpPromisedMs()));
        clickAt(onScreen("按钮EX_收费_完成收费").center());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && !c.checkout.checkoutPopup.GetVisual(); },
                            lookUpPromisedMs()));
        EXPECT_TRUE(c.refundButton.GetVisual());
        EXPECT_FALSE(c.SettlementPending());
    } else {
        PharmacyPage& p = pharmacy();
        EXPECT_TRUE(p.dispenseButton.GetVisual());
        clickAt(onScreen("按钮EX_药房_发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
        clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispensedStamp.GetVisual() && !p.confirmBox.GetVisual(); },
                                    lookUpPromisedMs()));
        EXPECT_FALSE(p.dispenseButton.GetVisual());
        EXPECT_FALSE(p.DispensingPending());
    }
    const std::string done = u.charging ? "完成收费，请到药房进行发药处理！" : "发药完成！";
    const ExuiControl& noticeBar = control(d.noticePanel);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->noticeText.ToUtf8() == done && noticeBar.GetVisual() && noticeBar.GetTransparency() == 255;
        },
        lookUpPromisedMs()))
        << window->noticeText.ToUtf8();
    shot("next-own-answer");

    // Past the bound no box says its result is unknown, and no notice ever named the first visit.
    EXPECT_FALSE(QTest::qWaitFor([&] { return m_boxTitles.size() > boxes; }, 2500)) << "told: " << m_boxTexts.back();
    for (const std::string& notice : m_notices) {
        EXPECT_EQ(notice.find(firstPatient), std::string::npos) << notice;
    }
    EXPECT_EQ(window->noticeText.ToUtf8(), done);
    const std::vector<Json::Value> sent = clinic->Received(type);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent.back()["medical_record_number"].asString(), u.nextNumber);
    EXPECT_EQ(visitStatus(u.nextNumber), u.charging ? "已收" : "已发药");
}

INSTANTIATE_TEST_SUITE_P(SettledOrDispensed,
                         UnknownResultScreen,
                         testing::Values(UnknownCase{"settlement_reply_dropped",
                                                     true,
                                                     Fault::Dropped,
                                                     true,
                                                     7,
                                                     "赵丽华",
                                                     "MZ20261217008",
                                                     "图片框EX_收费_待收费",
                                                     "待收",
                                                     "",
                                                     "186.80"},
                                         UnknownCase{"settlement_reply_unreadable",
                                                     true,
                                                     Fault::Unreadable,
                                                     false,
                                                     7,
                                                     "赵丽华",
                                                     "MZ20261217008",
                                                     "图片框EX_收费_待收费",
                                                     "待收",
                                                     "",
                                                     "186.80"},
                                         UnknownCase{"settlement_reply_held_then_arrears",
                                                     true,
                                                     Fault::Held,
                                                     true,
                                                     3,
                                                     "黄文斌",
                                                     "MZ20261217004",
                                                     "图片框EX_收费_欠费",
                                                     "欠费",
                                                     "欠费金额：-38.50",
                                                     "38.50"},
                                         UnknownCase{"dispensing_reply_dropped",
                                                     false,
                                                     Fault::Dropped,
                                                     true,
                                                     2,
                                                     "李建国",
                                                     "MZ20261217003",
                                                     "图片框EX_药房_未发药",
                                                     "待发药",
                                                     "",
                                                     ""},
                                         UnknownCase{"dispensing_reply_unreadable",
                                                     false,
                                                     Fault::Unreadable,
                                                     false,
                                                     2,
                                                     "李建国",
                                                     "MZ20261217003",
                                                     "图片框EX_药房_未发药",
                                                     "待发药",
                                                     "",
                                                     ""}),
                         [](const testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });
