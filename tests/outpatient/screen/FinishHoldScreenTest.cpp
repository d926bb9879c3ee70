#include "charge/PharmacyPage.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <vector>

// The consultation form while 完成接诊 or 保存退出 is on its way, in the hands of a doctor who goes on writing: the
// form shows that it is waiting and takes no typing, so that what was sent is what stays shown; a finish answered in
// time shows the visit finished as sent; one whose result is unknown and that the list then shows done closes the
// form and is told as found late; a save whose result is unknown leaves everything typed there to edit again. A finish
// told unknown while the doctor works on another page leaves them there, with what they opened, and one box says what
// is known.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr int kHerRow = 9;
constexpr const char* kTypedLate = "typedlate";
constexpr const char* kFoundDone = "先前结果未知的完成接诊，诊所已经办理，待诊列表已刷新。";

class FinishHoldScreen : public OutpatientScreenFixture
{
protected:
    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        OutpatientScreenFixture::TearDown();
    }

    // Where the module's text is drawn, brought into view first.
    QPoint moduleCell(const char* caption)
    {
        AdvancedGridEx& modules = page().form.recordModuleGrid;
        for (int row = 0; row < GridInspector::RowCount(modules); ++row) {
            if (GridInspector::ElementText(modules, row, 0, 0) == Text(caption)) {
                scrollFormTo([&] { return QRect(cellOnScreen(modules, row, 1), QSize(1, 1)); }, caption);
                return cellOnScreen(modules, row, 1);
            }
        }
        ADD_FAILURE() << "no module " << caption;
        return {};
    }

    // 何秀珍's visit with what a finish needs, and where her 望闻问切 is drawn.
    QPoint openHerVisitToFinish()
    {
        openHerVisit();
        if (!HasFatalFailure()) {
            writeModule("主诉", "头痛三天");
        }
        if (!HasFatalFailure()) {
            writeModule("诊断", "感冒");
        }
        return HasFatalFailure() ? QPoint() : moduleCell("望闻问切");
    }

    void finish()
    {
        clickBox("按钮EX_门诊_完成接诊");
        ASSERT_TRUE(page().finishConfirmBox.GetVisual());
        clickBox("按钮EX_门诊_提示框_确认完成接诊");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_1007").empty(); }, lookUpPromisedMs()));
    }

    // Lower-case letters typed on the keyboard: they go to the window, whatever has its focus.
    void typeOnKeyboard(const char* letters)
    {
        for (const char* letter = letters; *letter != '\0'; ++letter) {
            pressKey(static_cast<Qt::Key>(Qt::Key_A + (*letter - 'a')));
        }
    }

    // The doctor writes on while the form is on its way: in 望闻问切 where it was drawn, and in the patient's name
    // where it is drawn in the form's view.
    void typeWhileWaiting(QPoint look)
    {
        OutpatientPage& p = page();
        clickAt(look);
        typeOnKeyboard(kTypedLate);
        EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, kTypedLate)) << "typing went into the form";
        EXPECT_FALSE(p.form.recordModuleEdit.GetVisual() && p.form.recordModuleEdit.Widget()->hasFocus());
        const char* const name = "编辑框EX_门诊_接诊_患者姓名";
        if (formView().contains(onScreen(name).center())) {
            clickBox(name);
            typeOnKeyboard("x");
        }
        EXPECT_EQ(shown(name), "何秀珍");
        EXPECT_EQ(window->CurrentPage(), page().Index());
    }

    // No request the clinic received carries what was typed while the form was on its way.
    void nothingSentCarries(const char* typed)
    {
        for (const char* type : {"outpatient_1007", "outpatient_1009"}) {
            for (const Json::Value& request : clinic->Received(type)) {
                EXPECT_EQ(TextMember(request, "data").find(typed), std::string::npos) << type;
                EXPECT_EQ(TextMember(request, "data_patient").find(typed), std::string::npos) << type;
            }
        }
    }

    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
};

// 确认完诊 with the clinic slow to answer: the form says it is waiting and takes no keys; the reply shows the visit
// finished with what was sent, and reopened it holds that record.
TEST_F(FinishHoldScreen, TypingWhileAFinishIsOnItsWayIsRefused)
{
    const QPoint look = openHerVisitToFinish();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->HoldReplies("outpatient_1007");
    finish();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticeShows("正在完成接诊，请稍后......"); }, lookUpPromisedMs()))
        << shown("标签EX_195");
    typeWhileWaiting(look);
    shot("finish-on-its-way");

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.awaitingPaymentStamp.GetVisual(); }, lookUpPromisedMs()))
        << "not shown finished";
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticeShows("完成接诊，请到收费处进行收费！"); }, lookUpPromisedMs()));
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, kTypedLate));
    EXPECT_EQ(moduleText("主诉"), Text("头痛三天"));
    EXPECT_EQ(moduleText("望闻问切"), Text());
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "何秀珍");
    shot("finished-as-sent");
    const std::vector<Json::Value> finishes = clinic->Received("outpatient_1007");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_NE(TextMember(finishes.front(), "data").find("头痛三天"), std::string::npos);
    nothingSentCarries(kTypedLate);

    // Reopened: the record the clinic finished it with.
    clickAt(cellOnScreen(p.waitingListGrid, kHerRow, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.consultation.loadedRecordNumber == Text(kHerVisit) && p.pickedVisitStatus == Text("待收")
                   && GridInspector::RowCount(p.form.recordModuleGrid) > 0;
        },
        lookUpPromisedMs()));
    EXPECT_EQ(moduleText("主诉"), Text("头痛三天"));
    EXPECT_EQ(moduleText("望闻问切"), Text());
}

// 确认完诊 whose reply does not come within the bound: "操作结果未知" is told, the connection made again, and the list
// then shows the visit finished (待收): the form closes without a save, the notice tells the finish found done as a
// late result is told, and what was typed while it was on its way was never shown nor sent.
TEST_F(FinishHoldScreen, AFinishFoundDoneAfterItsResultWasUnknownIsToldLate)
{
    PressGuard::SetReplyBound(std::chrono::milliseconds(4000));
    const QPoint look = openHerVisitToFinish();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const size_t saves = sentFor(kHerVisit).size();
    clinic->HoldReplies("outpatient_1007");
    // The list that shows the visit finished comes once the box has been read: the notice then tells it.
    clinic->HoldReplies("outpatient_1001");
    const BoxRead told = answerBoxAfter(
        [&] {
            finish();
            ASSERT_FALSE(HasFatalFailure());
            typeWhileWaiting(look);
            shot("late-finish-on-its-way");
        },
        static_cast<int>(PressGuard::ReplyBound().count()) + 10000,
        [&] { shot("late-finish-result-unknown"); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(told.title, "操作结果未知");
    EXPECT_NE(told.text.find("完成接诊的结果未知"), std::string::npos) << told.text;
    clinic->ReleaseHeld();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return GridInspector::ElementText(p.waitingListGrid, kHerRow, 0, 3) == Text("待收")
                   && p.consultation.currentRecordNumber.IsEmpty();
        },
        lookUpPromisedMs()))
        << "the form did not close once the list showed the visit finished";
    EXPECT_TRUE(p.outpatientHintLabel.GetVisual());
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticeShows(kFoundDone); }, lookUpPromisedMs())) << shown("标签EX_195");
    shot("late-finish-found-done");
    EXPECT_EQ(visitStatus(kHerVisit), "待收");
    EXPECT_EQ(sentFor(kHerVisit).size(), saves + 1) << "the finished visit was saved again";
    nothingSentCarries(kTypedLate);
    clinic->ReleaseHeld();
}

// 保存退出 whose waiting list (what tells that the clinic stored the save) does not come within the bound: the result
// is told unknown, and the visit is still in the form with everything typed before the press, to edit again.
TEST_F(FinishHoldScreen, ASaveWhoseResultIsUnknownLeavesTheVisitToEditAgain)
{
    PressGuard::SetReplyBound(std::chrono::milliseconds(4000));
    const QPoint look = openHerVisitToFinish();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->HoldReplies("outpatient_1001");
    bool unknownTold = false;
    {
        const BoxAnswerer confirm(*this, "确认");
        const BoxAnswerer unknown(*this, "确定", [&](const QMessageBox& box) {
            unknownTold = unknownTold || box.windowTitle() == QStringLiteral("操作结果未知");
        });
        clickBox("按钮EX_门诊_保存退出接诊");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sentFor(kHerVisit).empty(); }, lookUpPromisedMs())) << "not saved";
        EXPECT_TRUE(QTest::qWaitFor([&] { return noticeShows("正在保存病历，请稍后......"); }, lookUpPromisedMs()))
            << shown("标签EX_195");
        typeWhileWaiting(look);
        shot("save-on-its-way");
        ASSERT_TRUE(QTest::qWaitFor([&] { return unknownTold && BoxAnswerer::OpenBox() == nullptr; },
                                    static_cast<int>(PressGuard::ReplyBound().count()) + 10000))
            << "the result was not told unknown";
    }
    EXPECT_EQ(p.consultation.currentRecordNumber, Text(kHerVisit));
    EXPECT_EQ(moduleText("主诉"), Text("头痛三天"));
    EXPECT_EQ(moduleText("诊断"), Text("感冒"));
    EXPECT_TRUE(p.finishConsultationButton.GetVisual());
    EXPECT_FALSE(p.finishConsultationButton.GetDisabled());
    // The form takes typing again.
    writeModule("望闻问切", "舌淡苔白");
    ASSERT_FALSE(HasFatalFailure());
    shot("save-unknown-visit-kept");
    nothingSentCarries(kTypedLate);
    clinic->ReleaseHeld();
}

// 确认完诊 whose reply does not come within the bound while the doctor has gone to 药房 and opened 李建国's sheet to
// dispense: the box that tells the result unknown is read there, over the sheet, with 发药 as it was; the waiting list
// is refreshed where it stands, and once it shows the visit finished the one box says so, with no notice beside it.
TEST_F(FinishHoldScreen, AFinishToldUnknownLeavesThePersonOnTheirPage)
{
    openHerVisitToFinish();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    PharmacyPage& pharmacy = PageOf<PharmacyPage>(*window);

    // The box is modal: it is read from a timer that runs inside its loop, as every notice shown meanwhile. It is
    // answered once it says what became of the finish (or, so that the test ends, after a while without).
    struct Seen
    {
        std::vector<std::string> texts;
        std::vector<std::string> notices;
        int page = -1;
        std::string patient;
        bool dispensable = false;
        QElapsedTimer open;
    } seen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const std::string notice = window->noticeText.ToUtf8();
        if (!notice.empty() && (seen.notices.empty() || seen.notices.back() != notice)) {
            seen.notices.push_back(notice);
        }
        QMessageBox* box = BoxAnswerer::OpenBox();
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        const std::string text = box->text().toStdString();
        if (seen.texts.empty()) {
            seen.open.start();
            seen.page = window->CurrentPage();
            seen.patient = shown("编辑框EX_药房_患者姓名");
            seen.dispensable = pharmacy.dispenseButton.GetVisual() && !pharmacy.dispenseButton.GetDisabled();
            shot("result-unknown-over-the-sheet");
        }
        if (seen.texts.empty() || seen.texts.back() != text) {
            seen.texts.push_back(text);
        }
        if (text != kFoundDone && seen.open.elapsed() < 15000) {
            return;
        }
        shot("result-told-in-the-box");
        const QAbstractButton* ok = box->buttons().front();
        clickAt(ok->mapToGlobal(ok->rect().center()));
    });
    watch.start();

    clinic->HoldReplies("outpatient_1007");
    finish();
    ASSERT_FALSE(HasFatalFailure());
    clickPage(3);
    // 李建国's visit, charged and waiting for his herbs.
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < GridInspector::RowCount(pharmacy.pharmacyQueueGrid) && row < 0; ++r) {
                row = GridInspector::ElementText(pharmacy.pharmacyQueueGrid, r, 0, 0) == Text("李建国") ? r : -1;
            }
            return row >= 0 && window->CurrentPage() == 3;
        },
        lookUpPromisedMs()))
        << "rows " << pharmacy.pharmacyQueueGrid.GetItemCount() << ", page " << window->CurrentPage();
    clickAt(cellOnScreen(pharmacy.pharmacyQueueGrid, row, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pharmacy.pharmacyDetailGrid.GetItemCount() > 1 && pharmacy.pharmacyDetailGrid.LockCount() == 0
                   && pharmacy.dispenseButton.GetVisual();
        },
        lookUpPromisedMs()));
    ASSERT_EQ(shown("编辑框EX_药房_患者姓名"), "李建国");
    ASSERT_TRUE(seen.texts.empty()) << "told before the bound: " << seen.texts.front();
    shot("dispensing-sheet-open");

    // The finish has now waited past its bound.
    PressGuard::SetReplyBound(std::chrono::milliseconds(500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.texts.empty() && BoxAnswerer::OpenBox() == nullptr; }, 30000))
        << "no box told the result";
    watch.stop();

    EXPECT_EQ(seen.page, 3) << "the box was not read where the person was";
    EXPECT_EQ(seen.patient, "李建国");
    EXPECT_TRUE(seen.dispensable);
    // What it told at first (unless the list had come before it was drawn), and then what the list showed.
    if (seen.texts.size() > 1) {
        EXPECT_NE(seen.texts.front().find("完成接诊的结果未知"), std::string::npos) << seen.texts.front();
        EXPECT_NE(seen.texts.front().find("待诊列表"), std::string::npos) << seen.texts.front();
    }
    EXPECT_EQ(seen.texts.back(), kFoundDone);
    // No notice beside the box says it again, or otherwise.
    for (const std::string& notice : seen.notices) {
        EXPECT_EQ(notice.find("先前结果未知"), std::string::npos) << notice;
    }

    // The person is where they were, and what they were about to press does what it did.
    EXPECT_EQ(window->CurrentPage(), 3);
    EXPECT_EQ(GridInspector::ElementText(p.waitingListGrid, kHerRow, 0, 3), Text("待收"));
    EXPECT_TRUE(p.consultation.currentRecordNumber.IsEmpty());
    EXPECT_EQ(shown("编辑框EX_药房_患者姓名"), "李建国");
    EXPECT_TRUE(pharmacy.dispenseButton.GetVisual());
    EXPECT_FALSE(pharmacy.dispenseButton.GetDisabled());
    clickAt(onScreen("按钮EX_药房_发药").center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pharmacy.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    shot("dispensing-confirm");
    EXPECT_EQ(visitStatus(kHerVisit), "待收");
    EXPECT_FALSE(noticeShows(kFoundDone));
    clinic->ReleaseHeld();
}

} // namespace
