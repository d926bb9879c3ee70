#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/FoundOutSteps.h"
#include "support/screen/ResultFoundOut.h"
#include "support/screen/ScreenKeys.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// The formula library's rows of the found-out table: a formula added in the editor told unknown, then shown by the
// list of its categories asked for again behind the editor, done and not done; the editor that holds it follows.

namespace {

using namespace Person;

constexpr const char* kWaitingList = "高级表格Ex_门诊_待诊表";

HerbTemplateLibraryWindow& library(ResultFoundOutScreen& t)
{
    return *static_cast<HerbTemplateLibraryWindow*>(t.window->TemplateLibrary());
}

int listed(ResultFoundOutScreen& t, const char* formula)
{
    AdvancedGridEx& list = library(t).formulaListGrid;
    int rows = 0;
    for (int row = 1; row < GridInspector::RowCount(list); ++row) {
        rows += GridInspector::ElementText(list, row, 0, 0) == Text::FromUtf8(formula) ? 1 : 0;
    }
    return rows;
}

void clickElement(ResultFoundOutScreen& t, AdvancedGridEx& grid, int row, int column, int element)
{
    const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
    ASSERT_TRUE(at.has_value()) << "element " << element << " of cell " << row << "," << column << " is not drawn";
    t.clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
}

// The bar's item clicked where it is drawn, once it is.
void clickBarItem(ResultFoundOutScreen& t, const ExuiControl& bar, const char* caption)
{
    QPoint at(-1, -1);
    t.waitFor([&] { return (at = BarItemAt(bar, caption)) != QPoint(-1, -1); }, std::string("no ") + caption, 5000);
    if (at != QPoint(-1, -1)) {
        t.clickAt(at);
    }
}

// A visit opened on the outpatient page and its prescription's 处方模版 clicked: the library opens; "经典名方" and
// "补益剂" clicked where drawn (three formulas), then its 添加方剂: the editor opens in front with the keys.
PersonStep LibraryAndEditor()
{
    return [](ResultFoundOutScreen& t) {
        const auto failed = [] { return testing::Test::HasFatalFailure(); };
        t.clickCell(kWaitingList, 9);
        constexpr const char* kTemplates = "按钮EX_门诊_处方_设置_处方模版";
        t.waitFor([&] { return ExuiInspector::IsShown(t.control(kTemplates)); }, "the visit did not open", 10000);
        // The prescription lies below the record: the middle of the page is turned by the wheel until its button is
        // in view.
        const QRect view = t.onScreen("滚动布局框EX_门诊_中间布局");
        for (int notch = 0; notch < 40 && !view.contains(t.onScreen(kTemplates)); ++notch) {
            t.wheelAt(QPoint(view.right() - 17, view.center().y()), 1);
        }
        ASSERT_TRUE(view.contains(t.onScreen(kTemplates))) << "处方模版 is not in view";
        Click(kTemplates)(t);
        t.waitFor([&] { return t.window->TemplateLibrary() != nullptr && library(t).IsLibraryOpen(); },
                  "the library did not open",
                  10000);
        if (failed()) {
            return;
        }
        HerbTemplateLibraryWindow& l = library(t);
        t.waitFor([&] { return l.TopWidget()->isVisible() && l.topCategoryBar.GetButtonCount() == 2; },
                  "the library's categories",
                  10000);
        ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget()));
        clickBarItem(t, l.topCategoryBar, "经典名方");
        t.waitFor([&] { return l.leftCategoryBar.GetButtonCount() == 3; }, "the left categories", 10000);
        clickBarItem(t, l.leftCategoryBar, "补益剂");
        t.waitFor([&] { return l.formulaRows.Count() == 3; }, "the formulas of 补益剂", 10000);
        if (failed()) {
            return;
        }
        t.clickAt(l.newFormulaButton.Widget()->mapToGlobal(l.newFormulaButton.Widget()->rect().center()));
        HerbTemplateEditorWindow& e = l.templateEditor;
        t.waitFor([&] { return e.IsWindowOpen() && e.TopWidget()->isVisible(); }, "the editor did not open", 10000);
        if (failed()) {
            return;
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    };
}

// Field `row` of the editor (0 方剂名称, 1 来源出处) clicked where drawn and `value` typed there.
PersonStep Field(int row, const char* value)
{
    return [=](ResultFoundOutScreen& t) {
        HerbTemplateEditorWindow& e = library(t).templateEditor;
        clickElement(t, e.formulaFieldGrid, row, 1, 0);
        t.waitFor([&] { return e.formulaFieldEdit.Widget()->hasFocus(); }, "the field takes no keys", 3000);
        ScreenKeys::Type(QString::fromUtf8(value));
        t.waitFor([&] { return GridInspector::ElementText(e.formulaFieldGrid, row, 1, 0) == Text::FromUtf8(value); },
                  std::string("the field does not read ") + value,
                  3000);
    };
}

PersonStep AddFormula()
{
    return [](ResultFoundOutScreen& t) {
        ButtonEx& add = library(t).templateEditor.addFormulaButton;
        t.clickAt(add.Widget()->mapToGlobal(add.Widget()->rect().center()));
    };
}

FoundOutCase formulaRow(bool done)
{
    FoundOutCase c;
    c.name = done ? "formula_added_done" : "formula_added_not_shown";
    c.type = "outpatient_template_1003";
    c.listType = "outpatient_9001";
    c.done = done;
    c.reach = {GoTo("门诊"), WaitForRows(kWaitingList, 12), LibraryAndEditor(), Field(0, "失答方"), Field(1, "验方")};
    c.press = {AddFormula()};
    c.words = Kept(FoundOutWords("outpatient_template_1003", "添加方剂", "方剂模版的方剂列表", done));
    // The list behind the editor shows the formula or not; the editor in front holds it as typed, and takes 添加方剂
    // again only where the clinic did not add it.
    c.follows = [done](ResultFoundOutScreen& t) {
        HerbTemplateEditorWindow& e = library(t).templateEditor;
        EXPECT_EQ(listed(t, "失答方"), done ? 1 : 0);
        EXPECT_TRUE(e.IsInFront());
        EXPECT_EQ(GridInspector::ElementText(e.formulaFieldGrid, 0, 1, 0), Text("失答方"));
        EXPECT_EQ(ExuiInspector::IsEnabled(e.addFormulaButton), !done);
        e.CloseWindow();
        library(t).CloseWindow();
    };
    return c;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(FormulaLibrary,
                         ResultFoundOutScreen,
                         testing::Values(formulaRow(true), formulaRow(false)),
                         FoundOutCaseName());
