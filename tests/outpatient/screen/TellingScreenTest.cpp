#include "common/exui/GridInspector.h"
#include "core/LateReplyText.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "shell/api/ListRequest.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// What the outpatient page tells, on the real screen in a doctor's hands: a result found out while the next record
// loads stays its whole time before the load's own words; a box about an earlier press opens while the doctor types
// into 主诉 and takes none of the keys; the words that the waiting list may be out of date lie over no box or button
// of the open visit. Pictures: <size>-<test>-<state>.png.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kLinVisit = "MZ20261217011";
constexpr int kZhengGuodong = 11;
constexpr const char* kZhengVisit = "MZ20261217012";

// The connection watchdog looks every 5 s and counts 5 s down before it connects again; then the list's own bound.
constexpr int kFoundOutMs = 5000 + 5000 + 8000 + 3000;

class OutpatientTelling : public OutpatientScreenFixture
{
protected:
    void clickButton(const char* layoutName) { clickAt(onScreen(layoutName).center()); }
};

// 完成接诊 told unknown and its box closed; the list that shows it done comes while 林婉清's record loads, and her
// record right after it: "先前结果未知的完成接诊，诊所已经办理，待诊列表已刷新。" is on the screen its whole time, and
// "患者病历加载完成！" is told after it.
TEST_F(OutpatientTelling, AVerdictToldWhileARecordLoadsStaysItsWholeTime)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    writeModule("主诉", "头痛三天");
    writeModule("诊断", "感冒");
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropConnectionInsteadOfReply("outpatient_1007");
    clinic->HoldReplies("outpatient_1001");
    const BoxRead unknown = answerBoxAfter(
        [&] {
            clickButton("按钮EX_门诊_完成接诊");
            ASSERT_TRUE(QTest::qWaitFor([&] { return page().finishConfirmBox.GetVisual(); }, 5000));
            clickButton("按钮EX_门诊_提示框_确认完成接诊");
        },
        kFoundOutMs);
    ASSERT_NE(unknown.text.find("完成接诊的结果未知"), std::string::npos) << unknown.text;

    // Once the connection is back and the list asked on it has come, the verdict is told on the page; the doctor
    // clicks 林婉清 at once, and her record loads and comes while it is read.
    OutpatientPage& p = page();
    const size_t lists = clinic->Received("outpatient_1001").size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->ServerConnected() && clinic->Received("outpatient_1001").size() > lists; }, kFoundOutMs));
    const std::string verdict = "先前结果未知的完成接诊，诊所已经办理，待诊列表已刷新。";
    const std::string loaded = "患者病历加载完成！";
    std::vector<std::string> seen;
    std::optional<std::chrono::steady_clock::time_point> toldAt;
    std::optional<std::chrono::steady_clock::time_point> goneAt;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const std::string now = window->noticePanelOutpatient.GetVisual() ? shown("标签EX_195") : std::string();
        if (seen.empty() || seen.back() != now) {
            seen.push_back(now);
        }
        if (!toldAt && noticeShows(verdict)) {
            toldAt = std::chrono::steady_clock::now();
        } else if (toldAt && !goneAt && now != verdict) {
            goneAt = std::chrono::steady_clock::now();
        }
    });
    watch.start();
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldAt.has_value(); }, lookUpPromisedMs())) << "the verdict was not told";
    clickAt(cellOnScreen(p.waitingListGrid, kLinWanqing, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kLinVisit); }, lookUpPromisedMs()));
    shot("verdict-over-her-record");
    ASSERT_TRUE(QTest::qWaitFor([&] { return goneAt.has_value(); }, kLateReplyNoticeMs + 5000));
    // From fully shown to gone: its hold and its fade-out.
    EXPECT_GE(*goneAt - *toldAt, std::chrono::milliseconds(kLateReplyNoticeMs - 600))
        << "the verdict gave way before its time: " << testing::PrintToString(seen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticeShows(loaded); }, 5000))
        << "the load was not told after it: " << testing::PrintToString(seen);
    watch.stop();
    EXPECT_EQ(visitStatus(kHerVisit), "待收");
}

// 郑国栋's visit deleted, the clinic's answer held past the bound; meanwhile the doctor opens 林婉清's visit and types
// her 主诉 at a person's pace. "操作结果未知" opens while the keys come: every key lands in 主诉, and the box is read
// and closed by a click on its button.
TEST_F(OutpatientTelling, AResultUnknownBoxTakesNoneOfTheKeysTypedIntoTheComplaint)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    openVisit(kZhengGuodong, kZhengVisit);
    ASSERT_FALSE(HasFatalFailure());
    const ReplyBoundShortened bound(std::chrono::milliseconds(3000));
    clinic->HoldReplies("outpatient_1003");
    {
        const BoxAnswerer confirm(*this, "确认");
        clickButton("按钮EX_门诊_删除患者");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_1003").empty(); }, 5000));
    }
    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(clickModule("主诉"), 0);

    // The keys come from the window system at a person's pace to the window it gives the keyboard, until the box has
    // been open a second; then the box is pictured and its button clicked where it is drawn.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::string typed;
    std::optional<std::chrono::steady_clock::time_point> openedAt;
    std::string boxTitle;
    bool closed = false;
    QTimer typist;
    typist.setInterval(130);
    QObject::connect(&typist, &QTimer::timeout, &typist, [&] {
        QMessageBox* box = BoxAnswerer::OpenBox();
        if (box != nullptr && !openedAt && box->windowHandle() != nullptr && box->windowHandle()->isExposed()) {
            openedAt = std::chrono::steady_clock::now();
            boxTitle = box->windowTitle().toStdString();
        }
        const bool enough = openedAt && std::chrono::steady_clock::now() - *openedAt > std::chrono::seconds(1);
        if (!enough && typed.size() < 3 * letters.size()) {
            const char key = letters[typed.size() % letters.size()];
            // Sent from a step of its own: a key's delivery serves other steps meanwhile, and a box opened in one of
            // them runs its own loop until it is closed, in which this timer must go on.
            QTimer::singleShot(0, &typist, [key] {
                if (QWindow* focus = QGuiApplication::focusWindow()) {
                    QTest::keyClick(focus, key);
                }
            });
            typed += key;
            return;
        }
        typist.stop();
        if (box == nullptr) {
            return;
        }
        shot("box-open-while-typing");
        const QPushButton* button = box->findChildren<QPushButton*>().value(0);
        if (button != nullptr) {
            clickAt(button->mapToGlobal(button->rect().center()));
        }
        closed = true;
    });
    typist.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed && BoxAnswerer::OpenBox() == nullptr; },
                                static_cast<int>(PressGuard::ReplyBound().count()) + kFoundOutMs))
        << "typed " << typed.size() << " keys; no box was closed";
    EXPECT_EQ(boxTitle, "操作结果未知");
    EXPECT_EQ(moduleText("主诉").ToUtf8(), typed) << "keys typed into 主诉 went elsewhere";
    EXPECT_TRUE(page().form.recordModuleEdit.Widget()->hasFocus()) << "主诉 lost the keyboard";
    clinic->ReleaseHeld();
}

// 何秀珍's visit open, the waiting list asked again on coming back to the page and not answered twice: the words that
// it may be out of date lie where a person reads them, over no box or button of the visit or the list.
TEST_F(OutpatientTelling, TheOutOfDateWordsLieOverNoBoxOrButtonOfTheOpenVisit)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    shortenLookUpBound(std::chrono::milliseconds(1500));
    clinic->HoldReplies("outpatient_1001");
    clickPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == 2; }, lookUpPromisedMs()));
    clickPage(page().Index());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == page().Index(); }, lookUpPromisedMs()));
    const std::string words = ListRequest::OutOfDateText().ToUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(words).isEmpty(); }, 2 * lookUpPromisedMs()))
        << "the list was not told out of date";
    ASSERT_TRUE(recordShown(kHerVisit));
    shot("out-of-date-over-her-visit");
    EXPECT_EQ(NoticeCover::Covered(words), "") << "the notice covers what a person reads or uses";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(words))) << "the notice is not where a person sees it";
    clinic->ReleaseHeld();
}

} // namespace
