#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/screen/TemplatesScreenFixture.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>

// The prescription-template library as a doctor works it with the mouse and the keyboard, against the scripted
// clinic: a formula looked at, another top category chosen, and a new formula saved and found in its list.
// Pictures: <size>-BackOfficeTemplatesScreen-*.png.

namespace {

using Library = HerbTemplateLibraryWindow;
using Editor = HerbTemplateEditorWindow;

class BackOfficeTemplatesScreen : public TemplatesScreenFixture
{
protected:
    void choosePair(int top, int left, size_t formulas)
    {
        Library& l = library();
        clickDrawn(barItem(l.topCategoryBar, top));
        ASSERT_TRUE(eventually([&] { return l.leftCategoryBar.GetButtonCount() == 3; }));
        clickDrawn(barItem(l.leftCategoryBar, left));
        ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == formulas; })) << l.formulaRows.Count();
    }
};

} // namespace

TEST_F(BackOfficeTemplatesScreen, ANewFormulaIsSavedAndFoundInItsList)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    // The library is opened from a consultation's prescription, whose button shows only while a visit is open;
    // here it is opened as that button opens it.
    window->OpenTemplateLibrary();
    ASSERT_TRUE(eventually([&] { return window->TemplateLibrary() && library().IsLibraryOpen(); }));
    Library& l = library();
    ASSERT_TRUE(eventually([&] { return l.TopWidget()->isVisible() && l.topCategoryBar.GetButtonCount() == 2; }));
    // On any screen the window's foot row is drawn whole, inside the screen, where a click finds it.
    for (const ExuiControl* button : {static_cast<const ExuiControl*>(&l.addCategoryButton),
                                      static_cast<const ExuiControl*>(&l.newFormulaButton),
                                      static_cast<const ExuiControl*>(&l.useFormulaButton)}) {
        EXPECT_TRUE(eventually([&] { return drawnWhole(*button); })) << button->LayoutName().ToUtf8();
    }
    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());

    // A formula looked at, then another top category: the detail panel no longer shows it, and the list is the
    // new top category's at the left position kept.
    const std::string first = cellText(l.formulaListGrid, 1, 0);
    clickDrawn(gridCell(l.formulaListGrid, 1, 0));
    ASSERT_TRUE(eventually([&] { return cellText(l.formulaDetailGrid, 0, 1) == first; }));
    ASSERT_TRUE(
        eventually([&] { return !cellText(l.herbGrid, 0, 0).empty() && cellText(l.herbGrid, 0, 0) != "药名"; }));
    shot("formula");
    clickDrawn(barItem(l.topCategoryBar, 1));
    ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 1 && cellText(l.formulaDetailGrid, 0, 1).empty(); }))
        << cellText(l.formulaDetailGrid, 0, 1);
    EXPECT_EQ(cellText(l.formulaListGrid, 1, 0), "健脾和胃方");
    EXPECT_EQ(cellText(l.formulaDetailGrid, 0, 0), "方剂名称");
    EXPECT_EQ(cellText(l.herbGrid, 0, 0), "药名");
    shot("other-top-category");

    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf(l.newFormulaButton));
    Editor& e = l.templateEditor;
    ASSERT_TRUE(eventually([&] { return e.IsWindowOpen() && e.TopWidget()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.TopWidget()));
    // The save button is drawn whole at the foot of the editor.
    ASSERT_TRUE(eventually([&] { return drawnWhole(e.addFormulaButton); }))
        << ExuiInspector::Rect(e.addFormulaButton).y() << "+" << ExuiInspector::Rect(e.addFormulaButton).height();

    clickDrawn(gridElement(e.formulaFieldGrid, 0, 1, 0));
    typeKeys("黄芪当归汤");
    clickDrawn(gridElement(e.formulaFieldGrid, 1, 1, 0));
    typeKeys("《内外伤辨惑论》");
    clickDrawn(gridElement(e.formulaFieldGrid, 2, 1, 0));
    typeKeys("血虚发热证");
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "黄芪当归汤");
    shot("editor");

    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：黄芪当归汤");
    EXPECT_EQ(TextMember(clinicRecord("formulas", "name", "黄芪当归汤"), "source"), "《内外伤辨惑论》");
    shot("saved");
    clickDrawn(centreOf(e.stopAddingButton));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(e.savedNoticePanel); }));

    // The library's list of the pair holds the new formula without another click.
    ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 4; })) << l.formulaRows.Count();
    bool listed = false;
    for (int row = 1; row < GridInspector::RowCount(l.formulaListGrid); ++row) {
        listed = listed || cellText(l.formulaListGrid, row, 0) == "黄芪当归汤";
    }
    EXPECT_TRUE(listed);
    e.CloseWindow();
    shot("listed");
}
