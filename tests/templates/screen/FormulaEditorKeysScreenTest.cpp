#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/TemplatesScreenFixture.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>

// The formula editor against a slow clinic and a person's Escape: 添加方剂 pressed again and again while the clinic has
// not answered adds the formula once, and Escape never drops a formula being typed without asking. Pictures:
// <size>-FormulaEditorKeys-*.png.

namespace {

using Library = HerbTemplateLibraryWindow;
using Editor = HerbTemplateEditorWindow;

constexpr const char* kSaveType = "outpatient_template_1003";
constexpr const char* kCloseQuestion = "当前填写的内容尚未保存，确定要关闭吗？";

class FormulaEditorKeys : public TemplatesScreenFixture
{
protected:
    // Logged in, the library opened on "经典名方" / "补益剂" (three formulas) and its 添加方剂 clicked: the editor has
    // the keys.
    void openEditor()
    {
        logInAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        window->OpenTemplateLibrary();
        ASSERT_TRUE(eventually([&] { return window->TemplateLibrary() && library().IsLibraryOpen(); }));
        Library& l = library();
        ASSERT_TRUE(eventually([&] { return l.TopWidget()->isVisible() && l.topCategoryBar.GetButtonCount() == 2; }));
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
