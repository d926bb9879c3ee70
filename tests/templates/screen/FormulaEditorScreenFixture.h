#pragma once

#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "support/screen/TemplatesScreenFixture.h"
#include "support/ui/BoundsShortened.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The formula editor opened from the library as a doctor opens it, with the helpers that type a formula into it by
// clicks and keys.
class FormulaEditorScreenFixture : public TemplatesScreenFixture
{
protected:
    using Library = HerbTemplateLibraryWindow;
    using Editor = HerbTemplateEditorWindow;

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

    // Clicks the value of field `row` (0 方剂名称, 1 来源出处 ...) and types `value` there.
    void typeField(int row, const char* value)
    {
        Editor& e = editor();
        clickDrawn(gridElement(e.formulaFieldGrid, row, 1, 0));
        ASSERT_TRUE(eventually([&] { return e.formulaFieldEdit.Widget()->hasFocus(); }));
        typeKeys(value);
        ASSERT_EQ(cellText(e.formulaFieldGrid, row, 1), value);
    }

    void typeName(const char* name) { typeField(0, name); }

    // Clicks the first free herb tile: the herb box takes the keys.
    void clickFreeHerbTile()
    {
        Editor& e = editor();
        const auto count = static_cast<int>(e.herbLineTexts.Count());
        clickDrawn(gridElement(e.herbLineGrid, count / 5, count % 5, 0));
        ASSERT_TRUE(eventually([&] { return e.herbEntryEdit.GetVisual() && e.herbEntryEdit.Widget()->hasFocus(); }));
    }

    // Types `letters` into the first free herb tile: its pick list opens on `herb`.
    void typeHerb(const char* letters, const char* herb)
    {
        Editor& e = editor();
        clickFreeHerbTile();
        ASSERT_FALSE(HasFatalFailure());
        typeKeys(letters);
        ASSERT_TRUE(eventually([&] {
            return ExuiInspector::IsShown(e.herbSearchGrid) && e.herbSearchGrid.LockCount() == 0
                   && cellText(e.herbSearchGrid, 1, 1) == herb;
        }));
    }

    // The herb the pick list offers is taken by Enter, its quantity typed and Enter: the keys wait in the next tile.
    void takeHerbWithQuantity(const char* quantity)
    {
        Editor& e = editor();
        const size_t before = e.herbLineTexts.Count();
        pressInActiveWindow(Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return e.herbLineTexts.Count() == before + 1 && e.herbEntryPart == 1; }));
        enterQuantity(quantity);
    }

    // The quantity of the herb just taken typed and Enter: the keys wait in the next tile.
    void enterQuantity(const char* quantity)
    {
        Editor& e = editor();
        const size_t taken = e.herbLineTexts.Count();
        typeKeys(quantity);
        pressInActiveWindow(Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return e.herbEntryPart == 0 && e.herbEntryEdit.Widget()->hasFocus(); }));
        ASSERT_EQ(cellText(e.herbLineGrid, 0, static_cast<int>(taken) - 1, 1), quantity);
    }

    // A herb taken from its pick list by Enter, its quantity typed and Enter.
    void addHerbLine(const char* letters, const char* herb, const char* quantity)
    {
        typeHerb(letters, herb);
        ASSERT_FALSE(HasFatalFailure());
        takeHerbWithQuantity(quantity);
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
