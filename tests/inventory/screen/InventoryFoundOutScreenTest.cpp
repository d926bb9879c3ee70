/*
 * Builds the parameter lists for two parameterised screen suites: each case holds steps that reach
 * a state on the stock page and a check of what the page shows afterwards. Steps are functions
 * that take the screen, so building a case touches no window, and a control is looked up only when
 * its step runs. The helpers share the row counts of one starting data set, in which a grid with
 * no match still counts one row and data begin at row 1. The first list pairs four operations with
 * both outcomes; the second holds one stock-in whose answer comes late and which is confirmed
 * again.
 */
#include "common/exui/ExuiInspector.h"
#include "inventory/InventoryPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/FoundOutSteps.h"
#include "support/screen/ResultFoundOut.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <json/value.h>
#include <string>

// The inventory page's rows of the found-out table: a drug added, changed and deleted, and a receipt booked, told
// unknown, then shown by the catalogue or the receipt list asked for again where it stands, done and not done.

namespace {

using namespace Person;

constexpr const char* kCatalogue = "高级表格EX_库存_药品管理表";
constexpr const char* kReceipts = "高级表格EX_库存_入库记录表";
constexpr const char* kSearch = "编辑框EX_库存_药品_查询内容";
constexpr const char* kDrugForm = "分组框EX_库存_药品_新增药品窗口";
// The rows for a new drug and for a changed drug both name this button, since both save through
// the same form.
constexpr const char* kSaveDrug = "按钮EX_库存_药品_新增";

InventoryPage& inventory(ResultFoundOutScreen& t)
{
    return PageOf<InventoryPage>(*t.window);
}

// The catalogue searched as a person searches it: the text typed into its box and Enter.
std::vector<PersonStep> searched(const char* text, int rows)
{
    // The wait for 51 rows, 50 drugs and the row that is always there, lets the full list arrive
    // before the search is typed. Without it the list could still be filling when the search
    // begins.
    return {GoTo("库存"),
            WaitForRows(kCatalogue, 51),
            TypeInto(kSearch, text),
            Key(Qt::Key_Return),
            WaitForRows(kCatalogue, rows)};
}

std::vector<PersonStep> newDrug()
{
    // One row means no match, so the drug is not yet in the catalogue. The search stays in force,
    // and the list asked again can then show only this drug or nothing.
    std::vector<PersonStep> steps = searched("紫苏叶", 1);
    steps.insert(steps.end(),
                 {Click("按钮EX_库存_药品_操作_建档"),
                  Click("按钮EX_库存_药品_新建药品"),
                  WaitShown(kDrugForm),
                  TypeInto("编辑框EX_库存_新增药品_通用名称", "紫苏叶"),
                  TypeInto("编辑框EX_库存_新增药品_拼音简码", "ZSY"),
                  TypeInto("编辑框EX_库存_新增药品_产地", "江苏"),
                  TypeInto("编辑框EX_库存_新增药品_成本价格", "30")});
    return steps;
}

std::vector<PersonStep> changedDrug()
{
    // The search gives one drug, at row 1, and the click on element 1 of its actions cell opens
    // that drug in the form.
    std::vector<PersonStep> steps = searched("甘草", 2);
    steps.insert(steps.end(),
                 {ClickElement(kCatalogue, 1, InventoryPage::kActionsColumn, 1),
                  WaitFor("甘草 in the form",
                          [](ResultFoundOutScreen& t) {
                              // The form must hold the drug's name and its save button must be
                              // enabled before the maker is typed; otherwise the typing could go
                              // into a form that is not filled yet.
                              const DrugFormPart& form = inventory(t).drugForm;
                              return t.textIn(form.drugNameEdit) == "甘草" && !form.drugSaveButton.GetDisabled();
                          }),
                  TypeInto("编辑框EX_库存_新增药品_生产厂家", "亳州药厂")});
    return steps;
}

std::vector<PersonStep> deletedDrug()
{
    // Element 2 of the same cell asks for the deletion. The steps stop at the question, and the
    // confirming button is named in the case row instead.
    std::vector<PersonStep> steps = searched("甘草", 2);
    steps.insert(
        steps.end(),
        {ClickElement(kCatalogue, 1, InventoryPage::kActionsColumn, 2), WaitShown("信息框_库存_药品_删除药品")});
    return steps;
}

// A line of `grams` of `herb` at `price` a kilogram: the drug typed into the window's search and taken with Enter,
// its quantity and price typed, each taken with Enter; the receipt then totals `total`.
PersonStep Line(const char* herb, const char* grams, const char* price, const char* total)
{
    // The pointers are copied, not the text, so the arguments must outlive the step; string
    // literals do.
    return [=](ResultFoundOutScreen& t) {
        StockInPart& s = inventory(t).stockIn;
        // While the hint is visible it is clicked in place of the box.
        Click(s.stockInSearchHint.GetVisual() ? "标签EX_库存_入库_提示搜索入库药品"
                                              : "编辑框EX_库存_入库_入库搜索药品")(t);
        ScreenKeys::Type(QString::fromUtf8(herb));
        // Enter takes a drug from the results, so the search must have been answered and show at
        // least one match, which makes two rows.
        t.waitFor([&] { return s.SearchAnswered() && s.stockInSearchGrid.GetItemCount() >= 2; },
                  std::string(herb) + " not found",
                  ScreenWindowFixture::lookUpPromisedMs());
        t.pressKey(Qt::Key_Return);
        // Two rows are exactly one line, so this step suits only a receipt that has no lines yet.
        t.waitFor([&] { return s.stockInGrid.GetItemCount() == 2; },
                  "the line was not taken",
                  ScreenWindowFixture::lookUpPromisedMs());
        for (const char* typed : {grams, price}) {
            t.typeKeys(typed);
            t.pressKey(Qt::Key_Return);
        }
        // The total covers the gram to kilogram conversion: 500 g at 40 is 0.5 × 40 = 20.00.
        t.waitFor([&] { return t.textIn(s.receiptTotalLabel) == std::string("入库单总金额：") + total + " 元"; },
                  "the line's amount",
                  ScreenWindowFixture::lookUpPromisedMs());
    };
}

std::vector<PersonStep> receipt()
{
    return {GoTo("库存"),
            WaitForRows(kCatalogue, 51),
            ClickBarItem("工具条EX_库存_总导航", "采购入库"),
            WaitForRows(kReceipts, 4),
            Click("按钮EX_库存_入库_操作_采购入库"),
            WaitShown("分组框EX_库存_入库_入库窗口"),
            Line("甘草", "500", "40", "20.00")};
}

PersonStep Lists(const char* grid, int rows, int row = 0, int column = 0, const char* text = nullptr)
{
    return [=](ResultFoundOutScreen& t) {
        EXPECT_EQ(t.rowCount(grid), rows) << grid;
        // Without an expected text only the count is checked, and the cell, whose row may not
        // exist, is not read.
        if (text != nullptr) {
            EXPECT_EQ(t.cellText(grid, row, column, 0), text);
        }
    };
}

std::vector<FoundOutCase> inventoryRows()
{
    std::vector<FoundOutCase> rows;
    // Each operation gives two cases, eight in all.
    for (const bool done : {true, false}) {
        // The form stepped aside for the catalogue, which lists the new drug or none.
        rows.push_back(FoundOutRow(
            "new_drug",
            "outpatient_6000",
            "outpatient_6001",
            done,
            newDrug(),
            kSaveDrug,
            "新增药品",
            "药品目录",
            [done](ResultFoundOutScreen& t) {
                EXPECT_FALSE(ExuiInspector::IsShown(t.control(kDrugForm)));
                // Done, the search that found nothing shows the new drug at row 1, so 1 becomes 2;
                // not done, it stays at 1 and no name is read.
                Lists(kCatalogue, done ? 2 : 1, 1, InventoryPage::kNameColumn, done ? "紫苏叶" : nullptr)(t);
            }));
        rows.push_back(FoundOutRow("changed_drug",
                                   "outpatient_6007",
                                   "outpatient_6001",
                                   done,
                                   changedDrug(),
                                   kSaveDrug,
                                   "修改药品",
                                   "药品目录",
                                   [done](ResultFoundOutScreen& t) {
                                       // The row count is the same either way, so the maker's cell
                                       // decides: it must hold the new name when done and must not
                                       // when not done.
                                       EXPECT_EQ(t.cellText(kCatalogue, 1, 5, 0) == "亳州药厂", done)
                                           << t.cellText(kCatalogue, 1, 5, 0);
                                   }));
        // The search matched one drug, so its two rows fall to one only if the deletion was done.
        rows.push_back(FoundOutRow("deleted_drug",
                                   "outpatient_6005",
                                   "outpatient_6001",
                                   done,
                                   deletedDrug(),
                                   "按钮EX_库存_药品_确认删除",
                                   "删除药品",
                                   "药品目录",
                                   Lists(kCatalogue, done ? 1 : 2)));
        // Three receipts make four rows at the start, and a booked one makes five.
        rows.push_back(FoundOutRow("stock_in",
                                   "outpatient_6004",
                                   "outpatient_6008",
                                   done,
                                   receipt(),
                                   "按钮EX_库存_入库_确认入库",
                                   "入库",
                                   "入库单列表",
                                   Lists(kReceipts, done ? 5 : 4)));
    }
    return rows;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Inventory, ResultFoundOutScreen, testing::ValuesIn(inventoryRows()), FoundOutCaseName());

namespace {

// 库存 → 采购入库: 黄芪 50 g at 30, a supplier, 确认入库, with the 6004 delivered late (45 s with the desk's bound of
// 20 s). Pressed again, the window asks about the lines in doubt first (they are kept), then 确认入库 asks.
std::vector<FoundOutCase> stockInTransit()
{
    FoundOutCase row = InTransitRow("stock_in", "outpatient_6004", "outpatient_6008");
    // The line comes to 0.05 kg × 30 = 1.50.
    row.reach = {GoTo("库存"),
                 WaitForRows(kCatalogue, 51),
                 ClickBarItem("工具条EX_库存_总导航", "采购入库"),
                 WaitForRows(kReceipts, 4),
                 Click("按钮EX_库存_入库_操作_采购入库"),
                 WaitShown("分组框EX_库存_入库_入库窗口"),
                 Line("黄芪", "50", "30", "1.50"),
                 TypeInto("组合框EX_库存_入库_供应商", "亳州市京皖中药饮片厂")};
    row.press = {Click("按钮EX_库存_入库_确认入库")};
    row.doubtWords = "先前结果未知的入库，入库单列表中还没有这张入库单；诊所可能仍会办理，请先核对入库单列表再决定是否"
                     "重新入库。";
    // No line is entered again, because the reopened window still holds the first one.
    row.then = {Click("按钮EX_库存_入库_操作_采购入库"),
                WaitShown("分组框EX_库存_入库_入库窗口"),
                Click("按钮EX_库存_入库_确认入库")};
    row.words = "先前结果未知的入库，诊所已经办理，入库单列表已刷新。";
    // One receipt more, of the one line: the delivery booked once.
    row.follows = [](ResultFoundOutScreen& t) {
        // The wait comes first, so that the clinic's records are read only after the list shows
        // the delivery.
        WaitForRows(kReceipts, 5)(t);
        t.clinic->Inspect([](const ClinicState& state) {
            // Counts receipts with this single line: 0 would mean the delivery was lost, 2 that it
            // was booked twice. The size is tested before the first line is read.
            int ours = 0;
            for (const Json::Value& receipt : state.Data().Root()["purchase_receipts"]) {
                ours += receipt["lines"].size() == 1 && receipt["lines"][0]["name"].asString() == "黄芪" ? 1 : 0;
            }
            EXPECT_EQ(ours, 1);
        });
    };
    return {row};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Inventory, InTransitScreen, testing::ValuesIn(stockInTransit()), FoundOutCaseName());
