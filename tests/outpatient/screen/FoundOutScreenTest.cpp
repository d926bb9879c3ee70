#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <vector>

// The outpatient page's presses whose result becomes known, on the real screen in a doctor's hands: 修改 answered at
// once or refused shows the visit as it now is; two results unknown at once are two boxes that can each be read and
// closed, each saying what became of its own press; and a second finish told unknown after one never found out is
// told in its own box. Pictures: <size>-<test>-<state>.png.

namespace {

constexpr int kWuJunjie = 6;
constexpr const char* kHisVisit = "MZ20261217007";
constexpr int kZhengGuodong = 11;
constexpr const char* kZhengVisit = "MZ20261217012";
constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kLinVisit = "MZ20261217011";

// The connection watchdog looks every 5 s and counts 5 s down before it connects again; then the list's own bound.
constexpr int kFoundOutMs = 5000 + 5000 + 8000 + 3000;

class OutpatientFoundOut : public OutpatientScreenFixture
{
protected:
    void clickButton(const char* layoutName) { clickAt(onScreen(layoutName).center()); }

    // His finished visit (待收) open under its bar: the 待收费 stamp, 修改 and 删除.
    void openHisFinishedVisit()
    {
        openOutpatientPage();
        ASSERT_FALSE(HasFatalFailure());
        OutpatientPage& p = page();
        clickAt(cellOnScreen(p.waitingListGrid, kWuJunjie, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.consultation.loadedRecordNumber == Text(kHisVisit) && p.awaitingPaymentStamp.GetVisual()
                       && p.backToWaitingButton.GetVisual();
            },
            10000))
            << "his finished visit did not open";
    }

    // The form shows the visit in consultation: 完成接诊 offered, its stamp, no 待收费 stamp, no cover.
    bool inConsultation(const char* number) const
    {
        const OutpatientPage& p = page();
        return p.consultation.loadedRecordNumber == Text(number) && p.finishConsultationButton.GetVisual()
               && p.consultationOpenButton.GetVisual() && !p.backToWaitingButton.GetVisual()
               && p.inConsultationStamp.GetVisual() && !p.awaitingPaymentStamp.GetVisual()
               && !p.scrollRelayPanel.GetVisual();
    }

    void pressBackToWaiting()
    {
        const BoxAnswerer confirm(*this, "确认");
        clickButton("按钮EX_门诊_修改");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_1010").empty(); }, 5000));
    }

    void finishOpenVisit()
    {
        clickButton("按钮EX_门诊_完成接诊");
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().finishConfirmBox.GetVisual(); }, 5000));
        clickButton("按钮EX_门诊_提示框_确认完成接诊");
    }

    // Whether `upper` is drawn over `lower`: of their ancestors that are siblings, upper's comes later in the stacking
    // order.
    static bool drawnOver(const QWidget* upper, const QWidget* lower)
    {
        for (const QWidget* a = upper; a != nullptr; a = a->parentWidget()) {
            for (const QWidget* b = lower; b != nullptr; b = b->parentWidget()) {
                if (a != b && a->parentWidget() != nullptr && a->parentWidget() == b->parentWidget()) {
                    const QObjectList& order = a->parentWidget()->children();
                    return order.indexOf(a) > order.indexOf(b);
                }
            }
        }
        return false;
    }

    // The kit's boxes open now, the one in front last.
    static std::vector<QMessageBox*> openBoxes()
    {
        std::vector<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible() && box->windowHandle() != nullptr && box->windowHandle()->isExposed()
                && widget->objectName() == QStringLiteral("exuiMessageBox")) {
                boxes.push_back(box);
            }
        }
        QWidget* front = MessageBox::Front();
        std::stable_partition(boxes.begin(), boxes.end(), [&](const QMessageBox* box) { return box != front; });
        return boxes;
    }

    // Clicks the box's one button where it is drawn; false when the window system gives that point to another window.
    bool clickItsButton(QMessageBox& box)
    {
        const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
        if (buttons.size() != 1) {
            ADD_FAILURE() << "the box has " << buttons.size() << " buttons";
            box.close();
            return false;
        }
        const QPoint at = buttons.front()->mapToGlobal(buttons.front()->rect().center());
        if (windowAt(at) != box.windowHandle()) {
            ADD_FAILURE() << "the button of the box \"" << box.text().toStdString() << "\" is covered";
            box.close();
            return false;
        }
        clickAt(at);
        return true;
    }
};

// 修改 answered at once: the visit opens for consultation as it now is, the stamp of a visit in consultation in place
// of 待收费.
TEST_F(OutpatientFoundOut, BackToWaitingAnsweredAtOnceShowsNoStampOfAVisitToBePaid)
{
    openHisFinishedVisit();
    ASSERT_FALSE(HasFatalFailure());
    shot("to-be-paid");
    pressBackToWaiting();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return inConsultation(kHisVisit); }, 5000))
        << "the 待收费 stamp: " << page().awaitingPaymentStamp.GetVisual()
        << ", 完成接诊: " << page().finishConsultationButton.GetVisual();
    shot("back-in-consultation");
    EXPECT_EQ(visitStatus(kHisVisit), "待诊");
}

// His visit put back to waiting elsewhere while the form shows it to be paid: 修改 is refused by the clinic, which is
// said, and the form follows the list, which shows the visit back in consultation.
TEST_F(OutpatientFoundOut, ARefusedBackToWaitingSaysSoAndTheFormFollowsTheList)
{
    openHisFinishedVisit();
    ASSERT_FALSE(HasFatalFailure());
    clinic->Change([](ClinicState& state) {
        for (Json::Value& visit : state.Data().Root()["visits"]) {
            if (visit["medical_record_number"].asString() == kHisVisit) {
                visit["reception_status_data"] = "待诊";
            }
        }
    });
    pressBackToWaiting();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return inConsultation(kHisVisit); }, 5000)) << "the form did not follow the list";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return noticeShows("诊所没有办理修改病历，待诊列表已刷新，请以列表中这一病历的状态为准。"); }, 5000))
        << "the refusal was not said: " << shown("标签EX_195");
    // The notice lies over the stamp the form took meanwhile: its words are read whole.
    EXPECT_TRUE(drawnOver(window->noticePanelOutpatient.Widget(), page().inConsultationStamp.Widget()))
        << "the stamp covers the notice";
    shot("refused");
}

// A deletion whose reply the clinic holds, and a new visit whose connection closes instead of its reply: both results
// are told unknown at once. The two boxes lie clear of each other inside the screen, each button where a click
// reaches it; once the list shows what the clinic did, each box says what became of its own press, and each is
// closed by a click on its button, the one in front first.
TEST_F(OutpatientFoundOut, TwoResultsUnknownAtOnceAreTwoBoxesThatCanEachBeReadAndClosed)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    openVisit(kZhengGuodong, kZhengVisit);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("outpatient_1003");
    {
        const BoxAnswerer confirm(*this, "确认");
        clickButton("按钮EX_门诊_删除患者");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_1003").empty(); }, 5000));
    }
    clinic->DropConnectionInsteadOfReply("outpatient_1000");
    clinic->HoldReplies("outpatient_1001");

    const std::string deleted = "先前结果未知的删除就诊记录，诊所已经办理，待诊列表已刷新。";
    const std::string received = "先前结果未知的接诊，诊所已经办理，待诊列表已刷新。";
    std::vector<std::string> told;
    std::vector<std::string> found;
    int closed = 0;
    bool released = false;
    QPointer<QMessageBox> clicked;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFoundOutMs);
    QTimer reader;
    reader.setInterval(50);
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        const std::vector<QMessageBox*> boxes = openBoxes();
        if (!released) {
            if (boxes.size() < 2) {
                return;
            }
            // A box just shown may not be placed yet by the window manager (a loaded machine): its place is read
            // once both boxes are where they are drawn, or at the bound.
            const bool placed = std::all_of(boxes.begin(), boxes.end(), [&](const QMessageBox* box) {
                const QLabel* words = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                const QPushButton* button = box->findChildren<QPushButton*>().value(0);
                return words != nullptr && button != nullptr
                       && windowAt(words->mapToGlobal(words->rect().center())) == box->windowHandle()
                       && windowAt(button->mapToGlobal(button->rect().center())) == box->windowHandle();
            });
            if (!placed && std::chrono::steady_clock::now() < deadline) {
                return;
            }
            // Each box's words and its button lie where the window system gives that box the point: neither covers
            // the other's.
            for (QMessageBox* box : boxes) {
                const QLabel* words = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                const QPushButton* button = box->findChildren<QPushButton*>().value(0);
                ASSERT_TRUE(words != nullptr && button != nullptr);
                EXPECT_EQ(windowAt(words->mapToGlobal(words->rect().center())), box->windowHandle())
                    << "the words of a box are covered";
                EXPECT_EQ(windowAt(button->mapToGlobal(button->rect().center())), box->windowHandle())
                    << "the button of a box is covered";
                EXPECT_TRUE(workArea().contains(box->frameGeometry())) << "a box is off the screen";
            }
            for (const QMessageBox* box : boxes) {
                told.push_back(box->text().toStdString());
            }
            shot("two-boxes-told-unknown");
            released = true;
            clinic->ReleaseHeld();
            return;
        }
        if (boxes.empty() || (clicked && clicked->isVisible())) {
            return;
        }
        const bool said = std::all_of(boxes.begin(), boxes.end(), [&](const QMessageBox* box) {
            const std::string text = box->text().toStdString();
            return text == deleted || text == received;
        });
        if (!said && std::chrono::steady_clock::now() < deadline) {
            return;
        }
        if (boxes.size() == 2 && found.empty()) {
            shot("two-boxes-found-out");
        }
        // The one in front first: it is the one a click reaches.
        found.push_back(boxes.back()->text().toStdString());
        clicked = boxes.back();
        closed += clickItsButton(*boxes.back()) ? 1 : 0;
    });
    reader.start();
    clickButton("按钮EX_门诊_左布局_接诊");
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.size() == 2 && openBoxes().empty(); }, kFoundOutMs + 5000))
        << "told: " << told.size() << ", answered: " << found.size();
    reader.stop();
    ASSERT_EQ(told.size(), 2u);
    for (const std::string& text : told) {
        EXPECT_NE(text.find("的结果未知"), std::string::npos) << text;
    }
    EXPECT_EQ(closed, 2) << "a box could not be closed where it is drawn";
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected{deleted, received};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(noticeShows(deleted) || noticeShows(received)) << "told twice";
}

// A finish told unknown whose list is lost twice (never found out), and then a finish of another visit told unknown:
// once the list shows both finished, the second's box says it in its own words; nothing flashes behind it.
TEST_F(OutpatientFoundOut, ASecondUnknownFinishAfterOneNeverFoundOutIsToldInItsOwnBox)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    shortenLookUpBound(std::chrono::milliseconds(1500));
    writeModule("主诉", "头痛三天");
    writeModule("诊断", "感冒");
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropConnectionInsteadOfReply("outpatient_1007");
    clinic->HoldReplies("outpatient_1001");
    const BoxRead first = answerBoxAfter([&] { finishOpenVisit(); }, kFoundOutMs);
    EXPECT_NE(first.text.find("完成接诊的结果未知"), std::string::npos) << first.text;
    // The list, asked again and held past its bound twice, says it may be out of date: nothing was found out.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !noticesOver("列表可能不是最新的，请稍后再进入本页", "工具条EX_综合导航").empty(); }, kFoundOutMs))
        << "the list was not told out of date";
    EXPECT_EQ(visitStatus(kHerVisit), "待收");

    // 林婉清's visit, finished while the list is still held.
    OutpatientPage& p = page();
    clickAt(cellOnScreen(p.waitingListGrid, kLinWanqing, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kLinVisit); }, 10000));
    writeModule("主诉", "咳嗽一周");
    writeModule("诊断", "咳嗽");
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropConnectionInsteadOfReply("outpatient_1007");

    const std::string done = "先前结果未知的完成接诊，诊所已经办理，待诊列表已刷新。";
    std::string second;
    bool behind = false;
    answerBoxAfter([&] { finishOpenVisit(); },
                   kFoundOutMs + 5000,
                   [&] {
                       shot("second-told-unknown");
                       clinic->ReleaseHeld();
                       QMessageBox* box = BoxAnswerer::OpenBox();
                       ASSERT_NE(box, nullptr);
                       // Read while open: its words change, and no notice tells it behind it.
                       const bool changed = QTest::qWaitFor(
                           [&] {
                               behind = behind || noticeShows(done);
                               return box->text().toStdString() == done;
                           },
                           kFoundOutMs);
                       second = box->text().toStdString();
                       EXPECT_TRUE(changed) << "the box's words did not change";
                       shot("second-found-out");
                   });
    EXPECT_EQ(second, done);
    EXPECT_FALSE(behind) << "the outcome was told in a notice behind the box";
    EXPECT_FALSE(QTest::qWaitFor([&] { return noticeShows(done); }, 2000)) << "told twice";
    EXPECT_EQ(visitStatus(kLinVisit), "待收");
}

} // namespace
