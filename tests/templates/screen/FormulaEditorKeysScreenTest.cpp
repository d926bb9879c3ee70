#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/TemplatesScreenFixture.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The formula editor against a slow clinic and a person's Escape: 添加方剂 pressed again and again while the clinic has
// not answered adds the formula once, an answer that comes too late changes nothing in the editor, and Escape never
// drops a formula being typed without asking. Pictures: <size>-FormulaEditorKeys-*.png.

namespace {

using Library = HerbTemplateLibraryWindow;
using Editor = HerbTemplateEditorWindow;

constexpr const char* kSaveType = "outpatient_template_1003";
constexpr const char* kCloseQuestion = "当前填写的内容尚未保存，确定要关闭吗？";

// A clinic that has not answered in this time has a result the desk cannot know: short, so that the test is.
class ReplyBoundShortened
{
public:
    explicit ReplyBoundShortened(std::chrono::milliseconds bound)
        : m_kept(PressGuard::ReplyBound())
    {
        PressGuard::SetReplyBound(bound);
    }
    ~ReplyBoundShortened() { PressGuard::SetReplyBound(m_kept); }
    ReplyBoundShortened(const ReplyBoundShortened&) = delete;
    ReplyBoundShortened& operator=(const ReplyBoundShortened&) = delete;

private:
    std::chrono::milliseconds m_kept;
};

class FormulaEditorKeys : public TemplatesScreenFixture
{
protected:
    // Logged in, the library opened on "经典名方" / "补益剂" (three formulas) and its 添加方剂 clicked: the editor has
    // the keys.
    void openEditor()
    {
        openLibraryAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        Library& l = library();
        // A click the window system delivers before the window manager has given the library the keyboard may be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget()));
        clickDrawn(barItem(l.topCategoryBar, 0));
        ASSERT_TRUE(eventually([&] { return l.leftCategoryBar.GetButtonCount() == 3; }));
        clickDrawn(barItem(l.leftCategoryBar, 0));
        ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 3; }));
        clickDrawn(centreOf(l.newFormulaButton));
        ASSERT_TRUE(eventually([&] { return editor().IsWindowOpen() && editor().TopWidget()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor().TopWidget()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor().TopWidget()));
        ASSERT_TRUE(eventually([&] { return drawnWhole(editor().addFormulaButton); }));
    }

    void typeName(const char* name)
    {
        Editor& e = editor();
        clickDrawn(gridElement(e.formulaFieldGrid, 0, 1, 0));
        ASSERT_TRUE(eventually([&] { return e.formulaFieldEdit.Widget()->hasFocus(); }));
        typeKeys(name);
        ASSERT_EQ(cellText(e.formulaFieldGrid, 0, 1), name);
    }

    // Types `letters` into the first free herb tile: its pick list opens on `herb`.
    void typeHerb(const char* letters, const char* herb)
    {
        Editor& e = editor();
        const auto count = static_cast<int>(e.herbLineTexts.Count());
        clickDrawn(gridElement(e.herbLineGrid, count / 5, count % 5, 0));
        ASSERT_TRUE(eventually([&] { return e.herbEntryEdit.GetVisual() && e.herbEntryEdit.Widget()->hasFocus(); }));
        typeKeys(letters);
        ASSERT_TRUE(eventually([&] {
            return ExuiInspector::IsShown(e.herbSearchGrid) && e.herbSearchGrid.LockCount() == 0
                   && cellText(e.herbSearchGrid, 1, 1) == herb;
        }));
    }

    // A herb taken from its pick list by Enter, its quantity typed and Enter: the keys wait in the next tile.
    void addHerbLine(const char* letters, const char* herb, const char* quantity)
    {
        Editor& e = editor();
        const size_t before = e.herbLineTexts.Count();
        typeHerb(letters, herb);
        ASSERT_FALSE(HasFatalFailure());
        pressInActiveWindow(Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return e.herbLineTexts.Count() == before + 1 && e.herbEntryPart == 1; }));
        typeKeys(quantity);
        pressInActiveWindow(Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return e.herbEntryPart == 0 && e.herbEntryEdit.Widget()->hasFocus(); }));
        ASSERT_EQ(cellText(e.herbLineGrid, 0, static_cast<int>(before), 1), quantity);
    }

    // How many rows of the library's list name `formula`.
    int listed(const std::string& formula)
    {
        int rows = 0;
        for (int row = 1; row < GridInspector::RowCount(library().formulaListGrid); ++row) {
            rows += cellText(library().formulaListGrid, row, 0) == formula ? 1 : 0;
        }
        return rows;
    }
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

// 添加方剂 whose answer the clinic holds past the bound: the box says the result is unknown over the library's list,
// which has come in front of the editor and shows the formula the clinic stored. The library's 添加方剂 brings the
// editor back as it was typed; the doctor adds a source and presses 添加方剂 again. When the first answer comes at
// last, it leaves the editor as it is and the second press's button shut; the second press's own answer is told as
// usual.
TEST_F(FormulaEditorKeys, AnUnknownAddFormulaShowsTheLibraryAndItsLateAnswerLeavesTheEditorAlone)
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
    int listCoveredUnderTheBox = -2;
    std::string coveredBy;
    bool boxOverTheLibrary = false;
    const BoxAnswer answer(
        [&](QMessageBox& box) {
            // What the person reads the box over: the library's list in front, the box inside the library's window.
            // The window manager's title bar over the box is no widget of the program: it is left out as the box is.
            const QRect boxDrawn = box.frameGeometry().adjusted(-8, -48, 8, 8);
            static_cast<void>(eventually([&] { return coveredPoints(l.formulaListGrid, boxDrawn) == 0; }));
            listCoveredUnderTheBox = coveredPoints(l.formulaListGrid, boxDrawn, &coveredBy);
            boxOverTheLibrary = l.TopWidget()->frameGeometry().contains(box.frameGeometry().center());
            shot("unknown-box-over-the-library");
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
    EXPECT_EQ(listCoveredUnderTheBox, 0) << "the library's list is hidden behind the box's window: " << coveredBy;
    EXPECT_TRUE(boxOverTheLibrary);

    // The box closed, the list stays in front and shows the formula the clinic stored.
    EXPECT_TRUE(eventually([&] { return coveredPoints(l.formulaListGrid) == 0; }))
        << coveredPoints(l.formulaListGrid) << " points of the library's list are covered";
    EXPECT_TRUE(eventually([&] { return listed("慢点方") == 1; })) << listed("慢点方");
    shot("library-in-front");

    // Escape closes the library and the editor standing aside with it: it asks first, and 取消 keeps both.
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget())) << "the library in front does not have the keyboard";
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "取消"), kCloseQuestion) << "Escape dropped the formula without a word";
    ASSERT_TRUE(l.IsLibraryOpen());
    ASSERT_TRUE(e.IsWindowOpen());

    // Back in the editor through the library's 添加方剂: the formula as it was typed; a source is added.
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget())) << "the library in front does not have the keyboard";
    clickDrawn(centreOf(l.newFormulaButton));
    ASSERT_TRUE(eventually([&] {
        return e.IsWindowOpen() && coveredPoints(e.categoryCaptionLabel) == 0 && coveredPoints(e.addFormulaButton) == 0;
    })) << "the editor did not come back in front: "
        << coveredPoints(e.categoryCaptionLabel) << ", " << coveredPoints(e.addFormulaButton) << " points covered";
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");
    clickDrawn(gridElement(e.formulaFieldGrid, 1, 1, 0));
    ASSERT_TRUE(eventually([&] { return e.formulaFieldEdit.Widget()->hasFocus(); }));
    typeKeys("《验方》");
    ASSERT_EQ(cellText(e.formulaFieldGrid, 1, 1), "《验方》");

    // The second press, its answer held too.
    ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return clinic->Received(kSaveType).size() == 2 && clinic->HeldCount() == 2; }))
        << clinic->Received(kSaveType).size() << " sent, " << clinic->HeldCount() << " held";
    EXPECT_NE(TextMember(clinic->Received(kSaveType).back(), "data_1").find("《验方》"), std::string::npos);

    // Each answer as the windows leave it, before the next comes.
    struct Left
    {
        bool notice = false;
        bool buttonEnabled = false;
        std::string name;
        std::string source;
        size_t herbs = 0;
        // The notice of what the clinic did with the earlier press, over the editor in front.
        bool told = false;
    };
    const auto toldOverTheEditor = [&] {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() == "先前的添加方剂已有答复：诊所已新增方剂“慢点方”。"
                && shown.anchorName == e.categoryCaptionLabel.LayoutName()) {
                return true;
            }
        }
        return false;
    };
    std::vector<Left> left;
    const ReplyWatch watch([&](const std::string& type) {
        if (type == kSaveType) {
            left.push_back({ExuiInspector::IsShown(e.savedNoticePanel),
                            e.addFormulaButton.Widget()->isEnabled(),
                            cellText(e.formulaFieldGrid, 0, 1),
                            cellText(e.formulaFieldGrid, 1, 1),
                            e.herbLineTexts.Count(),
                            toldOverTheEditor()});
        }
    });
    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return left.size() == 2; })) << left.size();
    // The first answer, late: nothing of the editor changes, and the second press's button stays shut.
    EXPECT_FALSE(left[0].notice) << "the late answer opened the editor's notice";
    EXPECT_FALSE(left[0].buttonEnabled) << "the late answer opened the second press's button";
    EXPECT_EQ(left[0].name, "慢点方");
    EXPECT_EQ(left[0].source, "《验方》");
    EXPECT_EQ(left[0].herbs, 1u);
    EXPECT_TRUE(left[0].told) << "the late answer was not told";
    // The second's own answer.
    EXPECT_TRUE(left[1].notice);
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：慢点方");
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "慢点方");
    EXPECT_EQ(cellText(e.formulaFieldGrid, 1, 1), "《验方》");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");
    EXPECT_EQ(clinic->Received(kSaveType).size(), 2u);
    EXPECT_TRUE(eventually([&] { return listed("慢点方") == 2; })) << listed("慢点方");
    shot("second-answered");
}

// The answer to an unknown 添加方剂 comes after the doctor has closed the editor: the library, open still, lists the
// formula and says what the clinic did over its list.
TEST_F(FormulaEditorKeys, TheLateAnswerOfAnUnknownAddFormulaIsToldOverTheLibraryOnceTheEditorIsClosed)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    Editor& e = editor();
    typeName("迟答方");
    ASSERT_FALSE(HasFatalFailure());

    const ReplyBoundShortened bound(std::chrono::milliseconds(1500));
    clinic->HoldReplies(kSaveType);
    const BoxAnswer answer(
        {}, [&](QPoint at) { clickDrawn(at); }, "确定");
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && drawnKitBox() == nullptr; }, 15000))
        << "no box was shown";
    ASSERT_EQ(answer.Title(), "操作结果未知");

    // Back in the editor, and out of it by Escape, the formula given up.
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget()));
    clickDrawn(centreOf(l.newFormulaButton));
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "确定"), kCloseQuestion);
    ASSERT_TRUE(eventually([&] { return !e.IsWindowOpen(); }));
    ASSERT_TRUE(l.IsLibraryOpen());
    const size_t listsAsked = clinic->Received("outpatient_9001").size();

    clinic->ReleaseHeld();
    const auto told = [&] {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() == "先前的添加方剂已有答复：诊所已新增方剂“迟答方”。"
                && shown.anchorName == l.formulaListGrid.LayoutName()) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(eventually(told)) << "the late answer was not told over the library";
    EXPECT_TRUE(eventually([&] { return clinic->Received("outpatient_9001").size() > listsAsked; }))
        << "the library's list was not asked for again";
    EXPECT_TRUE(eventually([&] { return listed("迟答方") == 1; })) << listed("迟答方");
    shot("late-answer-told-over-the-library");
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
