#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/LateReplyText.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "templates/screen/FormulaEditorScreenFixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The formula editor against a slow clinic and a person's Escape: 添加方剂 pressed again and again while the clinic has
// not answered adds the formula once, an answer that does not come in time leaves the result unknown and the next
// press its own answer, and Escape never drops a formula being typed without asking. Pictures:
// <size>-FormulaEditorKeys-*.png.

namespace {

constexpr const char* kSaveType = "outpatient_template_1003";
constexpr const char* kCloseQuestion = "当前填写的内容尚未保存，确定要关闭吗？";

class FormulaEditorKeys : public FormulaEditorScreenFixture
{
};

} // namespace

// While the clinic holds its answer, 添加方剂 pressed three times 0.7 s apart sends the formula once; the answer, once
// it comes, is taken as usual and the library lists the formula once. The taken formula goes again only once the
// doctor has changed it.
TEST_F(FormulaEditorKeys, AddFormulaPressedThriceWhileTheClinicIsSlowAddsOneFormula)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("慢点方");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("HQ", "黄芪", "30");
    ASSERT_FALSE(HasFatalFailure());

    clinic->HoldReplies(kSaveType);
    const QPoint save = centreOf(e.addFormulaButton);
    for (int press = 0; press < 3; ++press) {
        if (press > 0) {
            // The spacing is what is under test: a person pressing again because nothing seems to happen.
            QTest::qWait(700);
        }
        clickDrawn(save);
        ASSERT_TRUE(eventually([&] { return clinic->HeldCount() >= 1; }));
        if (press == 1) {
            shot("pressed-again");
        }
    }
    QTest::qWait(300);
    EXPECT_EQ(clinic->Received(kSaveType).size(), 1u);
    EXPECT_EQ(clinic->HeldCount(), 1u);

    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：慢点方");
    ASSERT_TRUE(eventually([&] { return library().formulaRows.Count() == 4; })) << library().formulaRows.Count();
    EXPECT_EQ(listed("慢点方"), 1);
    shot("saved-once");

    // The formula on the form is the one taken: a press sends nothing until the doctor changes it.
    clickDrawn(centreOf(e.stopAddingButton));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(e.savedNoticePanel); }));
    clickDrawn(save);
    QTest::qWait(300);
    EXPECT_EQ(clinic->Received(kSaveType).size(), 1u);
    clickDrawn(gridElement(e.formulaFieldGrid, 1, 1, 0));
    typeKeys("《验方》");
    ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
    clickDrawn(save);
    EXPECT_TRUE(eventually([&] { return clinic->Received(kSaveType).size() == 2; }));
}

// 添加方剂 whose answer the clinic holds past the bound: the box says the result is unknown over the editor, which
// stays in front with the formula as typed, while the library's list behind it is asked for again once the desk has
// made its connection again (its answer slow to come). Closed by Escape to look there, the editor steps aside with the
// formula and the library comes in front; its 添加方剂 brings the editor back as it was typed; the doctor adds a
// source. The list then shows the formula the clinic stored, which the library says, and 添加方剂 pressed again gets
// its own answer: no second "unknown", and nothing more said of the first press.
TEST_F(FormulaEditorKeys, AnUnknownAddFormulaKeepsTheEditorInFrontAndTheNextPressGetsItsOwnAnswer)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    Editor& e = editor();
    typeName("慢点方");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("HQ", "黄芪", "30");
    ASSERT_FALSE(HasFatalFailure());

    const ReplyBoundShortened bound(std::chrono::milliseconds(1500));
    clinic->HoldReplies(kSaveType);
    clinic->HoldReplies("outpatient_9001");
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    const size_t listsBefore = clinic->Received("outpatient_9001").size();
    int editorCoveredUnderTheBox = -2;
    std::string coveredBy;
    bool boxOverTheEditor = false;
    const BoxAnswer answer(
        [&](QMessageBox& box) {
            // What the person reads the box over: the editor with the formula, the box inside the editor's window.
            // The window manager's title bar over the box is no widget of the program: it is left out as the box is.
            const QRect boxDrawn = box.frameGeometry().adjusted(-8, -48, 8, 8);
            static_cast<void>(eventually([&] { return coveredPoints(e.categoryCaptionLabel, boxDrawn) == 0; }));
            editorCoveredUnderTheBox = coveredPoints(e.categoryCaptionLabel, boxDrawn, &coveredBy);
            boxOverTheEditor = e.TopWidget()->frameGeometry().contains(box.frameGeometry().center());
            shot("unknown-box-over-the-editor");
        },
        [&](QPoint at) { clickDrawn(at); },
        "确定");
    const QPoint save = centreOf(e.addFormulaButton);
    clickDrawn(save);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && drawnKitBox() == nullptr; }, 15000))
        << "no box was shown";
    EXPECT_EQ(answer.Title(), "操作结果未知");
    EXPECT_NE(answer.Text().find("添加方剂的结果未知"), std::string::npos) << answer.Text();
    EXPECT_NE(answer.Text().find("方剂模版的方剂列表"), std::string::npos) << answer.Text();
    EXPECT_EQ(editorCoveredUnderTheBox, 0) << "the editor is hidden behind the box's window: " << coveredBy;
    EXPECT_TRUE(boxOverTheEditor);

    // The person stays in the editor, with the keyboard and what was typed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget())) << "the editor does not have the keyboard";
    EXPECT_TRUE(e.IsInFront());
    EXPECT_EQ(coveredPoints(e.addFormulaButton), 0);
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");

    // The connection made again, the list asked for on it behind the editor.
    EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection);
    EXPECT_TRUE(eventually([&] { return clinic->Received("outpatient_9001").size() > listsBefore; }))
        << "the list was not asked for again";
    shot("editor-in-front");

    // Escape to look in the list: nothing typed is dropped, so nothing is asked; the editor steps aside and the
    // library's list comes in front with the keyboard.
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !e.TopWidget()->isVisible(); })) << "the editor did not step aside";
    ASSERT_TRUE(e.IsWindowOpen());
    EXPECT_TRUE(eventually([&] { return coveredPoints(l.formulaListGrid) == 0; }))
        << coveredPoints(l.formulaListGrid) << " points of the library's list are covered";
    shot("library-in-front");

    // Escape closes the library and the editor standing aside with it: it asks first, and 取消 keeps both.
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget())) << "the library in front does not have the keyboard";
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "取消"), kCloseQuestion) << "Escape dropped the formula without a word";
    ASSERT_TRUE(l.IsLibraryOpen());
    ASSERT_TRUE(e.IsWindowOpen());

    // Back in the editor through the library's 添加方剂, which asks what becomes of the formula kept: kept, it is as it
    // was typed; a source is added.
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget())) << "the library in front does not have the keyboard";
    const BoxAnswer kept(
        {}, [&](QPoint at) { clickDrawn(at); }, "保留这个方剂");
    clickDrawn(centreOf(l.newFormulaButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.Answered() && drawnKitBox() == nullptr; }, lookUpPromisedMs()));
    EXPECT_EQ(kept.Title(), "添加结果未知");
    ASSERT_TRUE(eventually([&] {
        return e.IsWindowOpen() && coveredPoints(e.categoryCaptionLabel) == 0 && coveredPoints(e.addFormulaButton) == 0;
    })) << "the editor did not come back in front: "
        << coveredPoints(e.categoryCaptionLabel) << ", " << coveredPoints(e.addFormulaButton) << " points covered";
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");
    typeField(1, "《验方》");
    ASSERT_FALSE(HasFatalFailure());

    // The list comes: it shows the formula the clinic stored, and the library says so. The formula changed since, the
    // second press, answered as a clinic on the same network answers, adds it again as it now is.
    clinic->ReleaseHeld();
    EXPECT_EQ(clinic->HeldCount(), 0u);
    const std::string foundOut = LateResultText(kSaveType, true)->ToUtf8();
    EXPECT_TRUE(eventually([&] { return listed("慢点方") == 1; })) << listed("慢点方");
    EXPECT_TRUE(eventually([&] {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() == foundOut) {
                return true;
            }
        }
        return false;
    })) << "the library did not say what became of the first press";
    ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：慢点方");
    EXPECT_EQ(clinic->Received(kSaveType).size(), 2u);
    EXPECT_NE(TextMember(clinic->Received(kSaveType).back(), "data_1").find("《验方》"), std::string::npos);
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    EXPECT_EQ(cellText(e.formulaFieldGrid, 1, 1), "《验方》");
    EXPECT_TRUE(eventually([&] { return listed("慢点方") == 2; })) << listed("慢点方");
    // Longer than the bound: no box says its result is unknown, and no notice names the first press but the one that
    // said what its list showed.
    EXPECT_FALSE(QTest::qWaitFor([] { return drawnKitBox() != nullptr; }, 2500)) << "a second \"unknown\" box";
    for (const Notification::Shown& shown : Notification::Open()) {
        if (shown.text.ToUtf8() != foundOut) {
            EXPECT_EQ(shown.text.ToUtf8().find("先前"), std::string::npos) << shown.text.ToUtf8();
        }
    }
    shot("second-answered");
}

// 添加方剂 unknown at the bound, then the editor closed by the doctor: the library, open still, lists the formula the
// clinic stored, asked for on the connection the desk made again (its answer slow to come), and says so. The answer
// held on the old connection never comes, and nothing more is told of it.
TEST_F(FormulaEditorKeys, AnUnknownAddFormulaIsListedByTheLibraryOnceTheEditorIsClosed)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    Editor& e = editor();
    typeName("迟答方");
    ASSERT_FALSE(HasFatalFailure());

    const ReplyBoundShortened bound(std::chrono::milliseconds(1500));
    clinic->HoldReplies(kSaveType);
    clinic->HoldReplies("outpatient_9001");
    const BoxAnswer answer(
        {}, [&](QPoint at) { clickDrawn(at); }, "确定");
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && drawnKitBox() == nullptr; }, 15000))
        << "no box was shown";
    ASSERT_EQ(answer.Title(), "操作结果未知");

    // The doctor stays in the editor; Escape steps it aside with the formula, and the library's 添加方剂 brings it back
    // asking about it: emptied, the form holds nothing typed, and Escape closes the editor without a word.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget())) << "the editor does not have the keyboard";
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "迟答方");
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !e.TopWidget()->isVisible(); })) << "the editor did not step aside";
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget())) << "the library in front does not have the keyboard";
    const BoxAnswer emptied(
        {}, [&](QPoint at) { clickDrawn(at); }, "清空表单");
    clickDrawn(centreOf(l.newFormulaButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return emptied.Answered() && drawnKitBox() == nullptr; }, lookUpPromisedMs()));
    EXPECT_EQ(emptied.Title(), "添加结果未知");
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "");
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !e.IsWindowOpen(); }));
    ASSERT_TRUE(l.IsLibraryOpen());
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget())) << "the library in front does not have the keyboard";

    // The list comes and shows the formula, which the library says; the held answer went with the old connection.
    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return listed("迟答方") == 1; })) << listed("迟答方");
    const std::string foundOut = LateResultText(kSaveType, true)->ToUtf8();
    const auto toldOtherwise = [&] {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() != foundOut) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(eventually([&] { return !Notification::Open().empty() && !toldOtherwise(); }))
        << "the library did not say what its list shows";
    const size_t listsAsked = clinic->Received("outpatient_9001").size();
    EXPECT_FALSE(QTest::qWaitFor(toldOtherwise, 2000)) << Notification::Open().front().text.ToUtf8();
    EXPECT_EQ(clinic->Received("outpatient_9001").size(), listsAsked);
    EXPECT_EQ(listed("迟答方"), 1);
    shot("unknown-listed-over-the-library");
}

// A name and a herb line typed, Escape in the herb tile the keys wait in: the editor asks. 取消 keeps all that was
// typed and the editor; asked again, 确定 closes it.
TEST_F(FormulaEditorKeys, EscapeAsksBeforeItDropsAFormulaBeingTyped)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("慢点方");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("HQ", "黄芪", "30");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(e.herbEntryEdit.Widget()->hasFocus());

    const std::string asked = pressAndAnswer(Qt::Key_Escape, "取消", [&] { shot("close-question"); });
    EXPECT_EQ(asked, kCloseQuestion) << "Escape dropped the formula without a word";
    ASSERT_TRUE(e.IsWindowOpen());
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");
    EXPECT_TRUE(library().IsLibraryOpen());
    shot("kept");

    // The keys are the editor's again: the question once more, and 确定.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "确定"), kCloseQuestion);
    EXPECT_TRUE(eventually([&] { return !e.IsWindowOpen(); }));
    EXPECT_TRUE(library().IsLibraryOpen());
    EXPECT_TRUE(clinic->Received(kSaveType).empty());
}

// With the herb pick list open, Escape closes the list alone, without a question: the editor stays with the letters
// typed in the tile.
TEST_F(FormulaEditorKeys, EscapeWithTheHerbPickListOpenClosesOnlyTheList)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("慢点方");
    ASSERT_FALSE(HasFatalFailure());
    typeHerb("DG", "当归");
    ASSERT_FALSE(HasFatalFailure());
    shot("pick-list-open");

    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "取消"), "") << "the pick list's Escape asked";
    EXPECT_TRUE(eventually([&] { return !e.herbSearchGrid.GetVisual(); })) << "Escape left the pick list open";
    EXPECT_TRUE(e.IsWindowOpen());
    EXPECT_EQ(e.herbEntryEdit.GetText(), Text("DG"));
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    shot("pick-list-closed");
}
