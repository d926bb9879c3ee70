#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <ostream>
#include <string>
#include <vector>

// The outpatient page's storing presses whose reply the clinic holds past the bound, in a doctor's hands: the
// result is told unknown over the waiting list, the connection is made again (no reply after it could be told from
// the missing one) and the list asked for on it shows what the clinic did; the next press gets its own reply. A
// finish whose result was unknown and that the list then shows finished is never saved again.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kZhengVisit = "MZ20261217012";
constexpr int kHerRow = 9;
constexpr int kWuJunjie = 6;
constexpr int kZhaoLihua = 7;
constexpr int kZhengGuodong = 11;

class LateReplyScreen : public OutpatientScreenFixture
{
public:
    using OutpatientScreenFixture::clickAt;
    using OutpatientScreenFixture::openHerVisit;
    using OutpatientScreenFixture::openOutpatientPage;
    using OutpatientScreenFixture::openVisit;
    using OutpatientScreenFixture::page;
    using OutpatientScreenFixture::shown;
    using OutpatientScreenFixture::writeModule;

    void clickButton(const char* layoutName) { clickAt(onScreen(layoutName).center()); }

    // Opens the visit of that row and waits until its record is in the form under the status it was picked with.
    void openRow(int row, const char* number, const char* status)
    {
        OutpatientPage& p = page();
        clickAt(cellOnScreen(p.waitingListGrid, row, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.consultation.currentRecordNumber == Text(number)
                       && p.consultation.loadedRecordNumber == Text(number) && p.pickedVisitStatus == Text(status)
                       && GridInspector::RowCount(p.form.recordModuleGrid) > 0;
            },
            lookUpPromisedMs()))
            << "visit " << number << " did not open";
    }

    // 何秀珍's visit with what a finish needs.
    void openHerVisitToFinish()
    {
        openHerVisit();
        if (!HasFatalFailure()) {
            writeModule("主诉", "头痛三天");
        }
        if (!HasFatalFailure()) {
            writeModule("诊断", "感冒");
        }
    }

    std::string rowStatus(int row) { return GridInspector::ElementText(page().waitingListGrid, row, 0, 3).ToUtf8(); }

    // Every save the clinic received for the visit.
    size_t savesOf(const char* number) const
    {
        size_t count = 0;
        for (const Json::Value& request : clinic->Received("outpatient_1009")) {
            count += TextMember(request, "medical_record_number") == number ? 1 : 0;
        }
        return count;
    }

protected:
    void SetUp() override
    {
        OutpatientScreenFixture::SetUp();
        PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    }
    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        OutpatientScreenFixture::TearDown();
    }

    // Presses with the clinic holding `type`'s replies and waits until "操作结果未知" has been told and closed with
    // 确定 (a confirmation on the way answered 确认); it is read where the person is: over the list it names, on the
    // outpatient page, or on page `away` where the press took the person meanwhile. The box is pictured as `what` when
    // that is not empty.
    void pressUntilUnknown(const char* type, const std::function<void()>& press, const std::string& what, int away = -1)
    {
        clinic->HoldReplies(type);
        const size_t sent = clinic->Received(type).size();
        bool told = false;
        bool listInView = false;
        int pageBehind = -1;
        const BoxAnswerer confirm(*this, "确认");
        const BoxAnswerer unknown(*this, "确定", [&](const QMessageBox& box) {
            if (box.windowTitle() != QStringLiteral("操作结果未知")) {
                return;
            }
            told = true;
            pageBehind = window->CurrentPage();
            listInView = pageBehind == page().Index() && page().waitingListGrid.Widget()->isVisible();
            if (!what.empty()) {
                shot(what + "-result-unknown");
            }
        });
        press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(type).size() == sent + 1; }, lookUpPromisedMs()))
            << "not sent";
        ASSERT_TRUE(QTest::qWaitFor([&] { return told && BoxAnswerer::OpenBox() == nullptr; },
                                    static_cast<int>(PressGuard::ReplyBound().count()) + 10000))
            << "the result was not told unknown";
        if (away < 0) {
            EXPECT_TRUE(listInView) << "the waiting list was not in view behind the box";
        } else {
            EXPECT_EQ(pageBehind, away) << "the person was moved off their page";
        }
    }

    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
};

// A storing press of the page whose reply does not come within the bound: how the visit it acts on is opened and
// pressed, what the list shows of it once the connection has been made again, and the next press of the same type,
// on another visit, with what shows once its own reply has come.
struct UnansweredPress
{
    const char* type;
    std::function<void(LateReplyScreen&)> pressed;
    std::function<void(LateReplyScreen&)> listed;
    std::function<void(LateReplyScreen&)> next;
    std::function<bool(LateReplyScreen&, OutpatientPage&)> nextAnswered;
};

void PrintTo(const UnansweredPress& press, std::ostream* out)
{
    *out << press.type;
}

class UnansweredPressScreen : public LateReplyScreen, public testing::WithParamInterface<UnansweredPress>
{
public:
    using LateReplyScreen::pressUntilUnknown;
};

std::vector<UnansweredPress> unansweredPresses()
{
    using S = LateReplyScreen;
    return {
        {"outpatient_1003",
         [](S& t) {
             t.openOutpatientPage();
             if (!t.HasFatalFailure()) {
                 t.openVisit(kZhengGuodong, kZhengVisit);
             }
             if (!t.HasFatalFailure()) {
                 t.clickButton("按钮EX_门诊_删除患者");
             }
         },
         [](S& t) {
             EXPECT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(t.page().waitingListGrid) == 11; },
                                         ScreenWindowFixture::lookUpPromisedMs()));
         },
         [](S& t) {
             t.openVisit(kHerRow, kHerVisit);
             if (!t.HasFatalFailure()) {
                 t.clickButton("按钮EX_门诊_删除患者");
             }
         },
         [](S&, OutpatientPage& p) { return GridInspector::RowCount(p.waitingListGrid) == 10; }},
        {"outpatient_1007",
         [](S& t) {
             t.openHerVisitToFinish();
             if (!t.HasFatalFailure()) {
                 t.clickButton("按钮EX_门诊_完成接诊");
                 ASSERT_TRUE(t.page().finishConfirmBox.GetVisual());
                 t.clickButton("按钮EX_门诊_提示框_确认完成接诊");
             }
         },
         [](S& t) {
             EXPECT_TRUE(QTest::qWaitFor([&] { return t.rowStatus(kHerRow) == "待收"; },
                                         ScreenWindowFixture::lookUpPromisedMs()));
         },
         [](S& t) {
             t.openVisit(kZhengGuodong, kZhengVisit);
             if (!t.HasFatalFailure()) {
                 t.writeModule("主诉", "胸闷气短");
             }
             if (!t.HasFatalFailure()) {
                 t.writeModule("诊断", "胸痹");
             }
             if (!t.HasFatalFailure()) {
                 t.clickButton("按钮EX_门诊_完成接诊");
                 ASSERT_TRUE(t.page().finishConfirmBox.GetVisual());
                 t.clickButton("按钮EX_门诊_提示框_确认完成接诊");
             }
         },
         [](S& t, OutpatientPage& p) {
             return p.awaitingPaymentStamp.GetVisual() && p.consultation.currentRecordNumber == Text(kZhengVisit)
                    && t.shown("标签EX_195") == "完成接诊，请到收费处进行收费！";
         }},
        {"outpatient_1010",
         [](S& t) {
             t.openOutpatientPage();
             if (!t.HasFatalFailure()) {
                 t.openRow(kWuJunjie, "MZ20261217007", "待收");
             }
             if (!t.HasFatalFailure()) {
                 t.clickButton("按钮EX_门诊_修改");
             }
         },
         // The clinic has him waiting again; the list shows the visit the form holds as in consultation.
         [](S& t) {
             EXPECT_TRUE(QTest::qWaitFor([&] { return t.rowStatus(kWuJunjie) == "正在接诊"; },
                                         ScreenWindowFixture::lookUpPromisedMs()));
         },
         [](S& t) {
             t.openRow(kZhaoLihua, "MZ20261217008", "待收");
             if (!t.HasFatalFailure()) {
                 t.clickButton("按钮EX_门诊_修改");
             }
         },
         [](S&, OutpatientPage& p) {
             return p.consultation.currentRecordNumber == Text("MZ20261217008")
                    && p.finishConsultationButton.GetVisual() && !p.backToWaitingButton.GetVisual()
                    && !p.scrollRelayPanel.GetVisual();
         }},
    };
}

// The reply held past the bound: "操作结果未知" is told, the connection is made again and the list asked for on it
// shows what the clinic did. The next press of the type, on another visit, gets its own reply: no result told unknown
// that is not, and nothing told of the first.
TEST_P(UnansweredPressScreen, AfterAResultToldUnknownTheNextPressGetsItsOwnReply)
{
    const UnansweredPress& press = GetParam();
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    // A parameterised test's name holds a "/", which no picture's name may: the box is pictured by the test below.
    pressUntilUnknown(
        press.type, [&] { press.pressed(*this); }, std::string());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection) << "the connection was not made again";
    press.listed(*this);
    ASSERT_FALSE(HasFatalFailure());
    // The held reply went with the old connection; the clinic answers at once again.
    clinic->ReleaseHeld();
    const size_t sent = clinic->Received(press.type).size();
    std::vector<std::string> titles;
    {
        const BoxAnswerer confirm(*this, "确认");
        const BoxAnswerer told(*this, "确定", [&](const QMessageBox& box) {
            titles.push_back(box.windowTitle().toStdString() + ": " + box.text().toStdString());
        });
        press.next(*this);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return clinic->Received(press.type).size() == sent + 1; }, lookUpPromisedMs()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return press.nextAnswered(*this, page()); }, lookUpPromisedMs()))
            << "the next press did not get its own reply";
    }
    EXPECT_TRUE(titles.empty()) << titles.front();
    // Of the first only what the list showed may be told (its box closed before the list came, on a loaded machine).
    const std::string notice = shown("标签EX_195");
    EXPECT_TRUE(notice.find("先前结果未知") == std::string::npos || notice.find("诊所已经办理") != std::string::npos)
        << notice;
}

INSTANTIATE_TEST_SUITE_P(Presses,
                         UnansweredPressScreen,
                         testing::ValuesIn(unansweredPresses()),
                         [](const testing::TestParamInfo<UnansweredPress>& info) {
                             std::string name = info.param.type;
                             return name.substr(name.find('_') + 1);
                         });

// 完成接诊 whose reply does not come in time, the doctor gone to the charge page meanwhile: the box is read there;
// once the list shows the visit finished (待收) the form closes it, and the next row picked sends no save of it.
TEST_F(LateReplyScreen, AFinishToldUnknownIsNotSavedOnceTheListShowsItFinished)
{
    openHerVisitToFinish();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const size_t saves = savesOf(kHerVisit);
    pressUntilUnknown(
        "outpatient_1007",
        [&] {
            clickButton("按钮EX_门诊_完成接诊");
            ASSERT_TRUE(p.finishConfirmBox.GetVisual());
            clickButton("按钮EX_门诊_提示框_确认完成接诊");
            // The doctor leaves for the charge desk while the finish is on its way.
            clickPage(2);
            ASSERT_NE(window->CurrentPage(), p.Index());
        },
        "finish",
        2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(window->CurrentPage(), 2);
    clickPage(p.Index());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == p.Index(); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowStatus(kHerRow) == "待收"; }, lookUpPromisedMs()));
    EXPECT_TRUE(p.consultation.currentRecordNumber.IsEmpty()) << "the finished visit is still open";
    EXPECT_TRUE(p.outpatientHintLabel.GetVisual());
    shot("finished-visit-closed");

    // The doctor picks the next visit from the list as it is drawn: a list still asked again after the reconnect
    // opens nothing on a click until it shows the rows it holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.LockCount() == 0; }, lookUpPromisedMs()));
    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(savesOf(kHerVisit), saves);
    clinic->ReleaseHeld();
}

} // namespace
