#include "common/exui/ElementHost.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/DrugForm.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "home/HomePage.h"
#include "inventory/InventoryPage.h"
#include "shell/MainWindow.h"
#include "support/MoneyFigures.h"
#include "support/RsaTestKeys.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

// The inventory page in-process against the scripted clinic: a person logs in, opens the catalogue, adds, changes
// and deletes drugs, books a stock-in receipt and opens the receipts. The expected values come from the clinic's
// data set (tests/support/clinic/clinic_data.json: fifty herbs, three receipts).

namespace {

using ExuiTestDriver::WaitFor;

class InventoryAgainstClinic : public ClinicWindowFixture
{
protected:
    InventoryAgainstClinic()
        : ClinicWindowFixture("inventory")
    {}

    void SetUp() override
    {
        ClinicWindowFixture::SetUp();
        startProgram();
        logInBySms();
    }

    InventoryPage& page() const { return PageOf<InventoryPage>(*window); }

    // The catalogue as the navigation shows it, loaded.
    void enterCatalogue(size_t rows = 51)
    {
        window->mainNavBar.ChooseButton(6);
        ASSERT_EQ(window->CurrentPage(), 6);
        waitForDrugRows(rows);
    }

    void waitForDrugRows(size_t rows)
    {
        ASSERT_TRUE(WaitFor([&] {
            return !page().drugCatalogueGrid.GetDisabled()
                   && page().drugCatalogueGrid.GetItemCount() == static_cast<int32_t>(rows);
        })) << page().drugCatalogueGrid.GetItemCount();
    }

    static std::string cell(const AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element = 0)
    {
        return grid.GetElementContent(row, column, element, ElementProperty::kText).ToUtf8();
    }

    static std::string text(const ExuiControl& control, int32_t attribute)
    {
        return control.GetAttribute(attribute).ToText().ToUtf8();
    }

    void elementClick(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, column, element, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &grid, args);
    }

    void press(ExuiControl& control, int32_t virtualKey)
    {
        ControlEventArgs args;
        args.values = {0, 0, virtualKey, 0, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::EditBoxKeyDown, &control, args);
    }

    // Typed as a person types: the box's text-change handling runs.
    static void typeInto(EditBoxEx& box, const char* utf8)
    {
        box.SetFocus();
        ExuiTestDriver::TypeCommitted(box, Text(utf8));
    }

    std::optional<Json::Value> clinicHerb(const std::string& herbid) const
    {
        std::optional<Json::Value> found;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& herb : state.Data().Root()["herbs"]) {
                if (TextMember(herb, "herbid") == herbid) {
                    found = herb;
                }
            }
        });
        return found;
    }

    Json::Value lastReceipt() const
    {
        Json::Value receipt;
        clinic->Inspect([&](const ClinicState& state) {
            const Json::Value& all = state.Data().Root()["purchase_receipts"];
            receipt = all[all.size() - 1];
        });
        return receipt;
    }

    // Searches the stock-in window for `searched`, takes the first result and enters its quantity and price.
    void addLine(const char* searched, const char* quantity, const char* price)
    {
        StockInPart& s = page().stockIn;
        const int32_t before = s.stockInGrid.GetItemCount();
        typeInto(s.stockInSearchEdit, searched);
        ASSERT_TRUE(WaitFor([&] { return s.SearchAnswered() && s.stockInSearchGrid.GetItemCount() >= 2; }));
        press(s.stockInSearchEdit, 13);
        ASSERT_EQ(s.stockInGrid.GetItemCount(), before + 1);
        ASSERT_TRUE(s.receiptCellEdit.GetVisual());
        EXPECT_EQ(s.receiptCellEdit.GetLeft(), StockInPart::kQuantityLeft);
        EXPECT_EQ(s.receiptCellEdit.GetTop(), before * 40);
        typeInto(s.receiptCellEdit, quantity);
        press(s.receiptCellEdit, 13);
        EXPECT_EQ(s.receiptCellEdit.GetLeft(), StockInPart::kPriceLeft);
        typeInto(s.receiptCellEdit, price);
        press(s.receiptCellEdit, 13);
        EXPECT_FALSE(s.receiptCellEdit.GetVisual());
    }
};

} // namespace

TEST_F(InventoryAgainstClinic, TheCatalogueShowsFiftyDrugsOnOnePageAndSorts)
{
    enterCatalogue();
    AdvancedGridEx& grid = page().drugCatalogueGrid;
    EXPECT_EQ(cell(grid, 0, 1), "药品名");
    EXPECT_EQ(cell(grid, 1, 0), "1");
    EXPECT_EQ(cell(grid, 1, 1), "黄芪");
    EXPECT_EQ(cell(grid, 1, 2), "甘肃陇西");
    EXPECT_EQ(cell(grid, 1, 6), "0.06");
    EXPECT_EQ(cell(grid, 1, 8), "3837");
    EXPECT_EQ(cell(grid, 1, 12, 1), "编辑");
    EXPECT_EQ(cell(grid, 1, 12, 2), "删除");
    EXPECT_EQ(cell(grid, 1, 13), "H0001");
    EXPECT_EQ(cell(grid, 50, 0), "50");
    // Fifty entries fill exactly one page.
    EXPECT_EQ(page().drugPager.GetAttribute(PageNavigBarEx::kPageCount).ToInt(), 1);
    EXPECT_EQ(page().drugPager.GetAttribute(PageNavigBarEx::kCurrentPage).ToInt(), 1);
    EXPECT_FALSE(page().drugListLoadingPicture.GetVisual());

    // The first click on a header sorts ascending, the next descending.
    elementClick(grid, 0, 6, 0);
    EXPECT_TRUE(grid.GetDisabled());
    EXPECT_TRUE(page().drugListLoadingPicture.GetVisual());
    ASSERT_TRUE(WaitFor([&] { return !grid.GetDisabled(); }));
    EXPECT_EQ(page().drugSortOrder, Text("ASC"));
    EXPECT_EQ(cell(grid, 1, 6), "0.02");
    elementClick(grid, 0, 6, 0);
    ASSERT_TRUE(WaitFor([&] { return !grid.GetDisabled(); }));
    EXPECT_EQ(page().drugSortOrder, Text("DESC"));
    EXPECT_EQ(cell(grid, 1, 6), "1.60");
    EXPECT_FALSE(page().drugListLoadingPicture.GetVisual());

    // Columns without data refuse with their notice and ask for nothing.
    for (int32_t column : {9, 10, 11}) {
        SCOPED_TRACE(column);
        elementClick(grid, 0, column, 0);
        EXPECT_FALSE(grid.GetDisabled());
        ASSERT_FALSE(Notification::Open().empty());
        EXPECT_EQ(Notification::Open().back().text, Text("当前列暂时无法排序！（该字段无数据）"));
        EXPECT_EQ(Notification::Open().back().title, Text("库存排序提示"));
    }
    EXPECT_EQ(page().drugSortOrder, Text("DESC"));

    // A fixed query searches by its kind.
    ExuiTestDriver::Click(page().queryPiecesButton);
    EXPECT_EQ(text(page().drugSearchEdit, EditBoxEx::kText), "中药饮片");
    waitForDrugRows(51);
    ExuiTestDriver::Click(page().queryGranulesButton);
    waitForDrugRows(1);
    ExuiTestDriver::Click(page().queryAllButton);
    EXPECT_EQ(text(page().drugSearchEdit, EditBoxEx::kText), "");
    waitForDrugRows(51);
}

TEST_F(InventoryAgainstClinic, ANewDrugIsCheckedAddedAndFillsASecondPage)
{
    enterCatalogue();
    DrugFormPart& form = page().drugForm;
    ExuiTestDriver::Click(page().newDrugButton);
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    EXPECT_TRUE(page().inventoryCover.GetVisual());
    EXPECT_EQ(text(form.drugSaveButton, ButtonEx::kCaption), "新增药品");
    EXPECT_EQ(text(form.specificationCombo, ComboBoxEx::kText), "1000g/袋");
    EXPECT_EQ(text(form.saleUnitEdit, EditBoxEx::kText), "g");
    EXPECT_EQ(text(form.lossRateEdit, EditBoxEx::kText), "5");
    EXPECT_EQ(text(form.drugMarkupEdit, EditBoxEx::kText), "5");
    EXPECT_EQ(text(form.drugCostEdit, EditBoxEx::kText), "0");
    EXPECT_EQ(text(form.stockEdit, EditBoxEx::kText), "0");
    EXPECT_EQ(form.externalSaleCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    const auto today = DrugForm::LocalToday();
    EXPECT_EQ(form.productionDateEdit.GetAttribute(EditBoxEx::kText).ToText(), DrugForm::FormatDateBox(today));
    EXPECT_EQ(form.expiryDateEdit.GetAttribute(EditBoxEx::kText).ToText(),
              DrugForm::FormatDateBox(DrugForm::ThreeYearsLater(today)));

    // A drug of the same name and origin is flagged and refused.
    typeInto(form.drugNameEdit, "黄芪");
    typeInto(form.drugOriginEdit, "甘肃陇西");
    ASSERT_TRUE(WaitFor([&] { return form.duplicateLabel.GetVisual(); }));
    ExuiTestDriver::Click(form.drugSaveButton);
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("药品重复了（药品名称+产地）！"));
    form.drugOriginEdit.SetAttribute(EditBoxEx::kText, Text());
    typeInto(form.drugOriginEdit, "内蒙古");
    ASSERT_TRUE(WaitFor([&] { return !form.duplicateLabel.GetVisual(); }));

    ExuiTestDriver::Click(form.drugSaveButton);
    EXPECT_EQ(Notification::Open().back().text, Text("请输入名称简码（建议全称的首字母）！"));
    form.acronymEdit.SetAttribute(EditBoxEx::kText, Text("HQ"));
    form.productionDateEdit.SetAttribute(EditBoxEx::kText, Text("2026年02月30日"));
    ExuiTestDriver::Click(form.drugSaveButton);
    EXPECT_EQ(Notification::Open().back().text, Text("请输入正确的生产日期（例如2025年01月02日）！"));
    EXPECT_FALSE(form.drugStatusBox.GetVisual());
    form.productionDateEdit.SetAttribute(EditBoxEx::kText, Text("2026年06月04日"));
    // Priced by 进价加成 with the markup of 5, the retail price follows the cost.
    ExuiTestDriver::Click(form.markupPriceRadio);
    ASSERT_TRUE(form.pricingValueBox.GetDisabled());
    form.drugCostEdit.SetAttribute(EditBoxEx::kText, Text());
    typeInto(form.drugCostEdit, "50");
    EXPECT_EQ(text(form.pricingValueBox, EditBoxEx::kText), "250.00");

    ExuiTestDriver::Click(form.drugSaveButton);
    ASSERT_TRUE(form.drugStatusBox.GetVisual());
    // A second click while the reply is pending sends nothing more.
    ExuiTestDriver::Click(form.drugSaveButton);
    ASSERT_TRUE(WaitFor([&] { return form.drugSuccessPicture.GetVisual(); }));
    EXPECT_EQ(text(form.drugStatusLabel, LabelEx::kText), "恭喜您，药品添加成功！");
    const std::optional<Json::Value> added = clinicHerb("H0051");
    ASSERT_TRUE(added.has_value());
    EXPECT_FALSE(clinicHerb("H0052").has_value());
    EXPECT_EQ(TextMember(*added, "name"), "黄芪");
    EXPECT_EQ(TextMember(*added, "purchase_price"), "0.05000");
    EXPECT_EQ(TextMember(*added, "sale_price"), "0.25000");
    EXPECT_EQ(TextMember(*added, "production_date"),
              std::to_string(DrugForm::LocalMidnightUnixSeconds(
                  std::chrono::year_month_day{std::chrono::year(2026), std::chrono::month(6), std::chrono::day(4)})));

    // Closing the outcome shows the catalogue again from page 1: 51 drugs make two pages.
    ExuiTestDriver::Click(form.drugStatusCloseButton);
    EXPECT_FALSE(form.drugFormWindow.GetVisual());
    EXPECT_FALSE(page().inventoryCover.GetVisual());
    waitForDrugRows(51);
    EXPECT_EQ(page().drugPager.GetAttribute(PageNavigBarEx::kPageCount).ToInt(), 2);
    page().drugPager.ChoosePage(2);
    waitForDrugRows(2);
    EXPECT_EQ(page().drugListPage, 2);
    EXPECT_EQ(cell(page().drugCatalogueGrid, 1, 1), "黄芪");
    EXPECT_EQ(cell(page().drugCatalogueGrid, 1, 2), "内蒙古");
}

TEST_F(InventoryAgainstClinic, AChangedDrugKeepsItsPricesAndADeletedOneLeaves)
{
    enterCatalogue();
    DrugFormPart& form = page().drugForm;
    elementClick(page().drugCatalogueGrid, 1, 12, 1);
    // Change mode at once: nothing can be saved before the drug has arrived.
    EXPECT_EQ(text(form.drugSaveButton, ButtonEx::kCaption), "修改保存");
    EXPECT_TRUE(form.drugSaveButton.GetDisabled());
    ASSERT_TRUE(WaitFor([&] { return !form.drugSaveButton.GetDisabled(); }));
    EXPECT_EQ(text(form.drugIdLabel, LabelEx::kText), "H0001");
    EXPECT_EQ(text(form.drugNameEdit, EditBoxEx::kText), "黄芪");
    EXPECT_EQ(text(form.drugCostEdit, EditBoxEx::kText), "60.00");
    EXPECT_EQ(text(form.pricingValueBox, EditBoxEx::kText), "120.00");
    EXPECT_EQ(form.fixedPriceRadio.GetAttribute(8).ToInt(), 1);
    const Text shownDate = form.productionDateEdit.GetAttribute(EditBoxEx::kText).ToText();
    EXPECT_TRUE(DrugForm::ParseDateBox(shownDate).has_value()) << shownDate.ToUtf8();

    form.stockEdit.SetAttribute(EditBoxEx::kText, Text("4000"));
    ExuiTestDriver::Click(form.drugSaveButton);
    ASSERT_TRUE(WaitFor([&] { return !form.drugFormWindow.GetVisual(); }));
    const std::optional<Json::Value> changed = clinicHerb("H0001");
    ASSERT_TRUE(changed.has_value());
    // Saved unchanged, the prices are the ones the drug came with, per gram.
    EXPECT_EQ(TextMember(*changed, "purchase_price"), "0.06000");
    EXPECT_EQ(TextMember(*changed, "sale_price"), "0.12000");
    EXPECT_EQ(TextMember(*changed, "stock_quantity"), "4000");
    // The date is sent back as the day it was shown as.
    EXPECT_EQ(TextMember(*changed, "production_date"),
              std::to_string(DrugForm::LocalMidnightUnixSeconds(*DrugForm::ParseDateBox(shownDate))));
    waitForDrugRows(51);
    EXPECT_EQ(cell(page().drugCatalogueGrid, 1, 8), "4000");

    // The delete box names its drug; the confirmation deletes the row it was opened for.
    elementClick(page().drugCatalogueGrid, 3, 12, 2);
    ASSERT_TRUE(page().drugDeleteBox.GetVisual());
    EXPECT_EQ(text(page().drugDeleteLabel, LabelEx::kText), "是否删除药品：甘草");
    EXPECT_EQ(page().drugDeleteBox.GetTop(), 3 * 40 + 1);
    ExuiTestDriver::Click(page().drugDeleteConfirm);
    ASSERT_TRUE(WaitFor([&] { return !page().drugDeleteBox.GetVisual(); }));
    EXPECT_FALSE(clinicHerb("H0003").has_value());
    waitForDrugRows(50);
    EXPECT_EQ(cell(page().drugCatalogueGrid, 3, 1), "党参");
}

TEST_F(InventoryAgainstClinic, AReceiptIsEnteredBookedListedAndOpened)
{
    enterCatalogue();
    ExuiTestDriver::Click(page().stockInOpenButton);
    StockInPart& s = page().stockIn;
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    EXPECT_EQ(text(s.supplierCombo, ComboBoxEx::kText), "供应商厂家");

    addLine("HQ", "1000", "30");
    EXPECT_EQ(cell(s.stockInGrid, 1, 0), "H0001");
    EXPECT_EQ(cell(s.stockInGrid, 1, 3), "g");
    EXPECT_EQ(cell(s.stockInGrid, 1, 6), "30.00");
    EXPECT_EQ(cell(s.stockInGrid, 1, 7), "3837(+1000)");
    EXPECT_EQ(cell(s.stockInGrid, 1, 11), "删除");
    EXPECT_EQ(cell(s.stockInGrid, 1, 12), "0.06");
    addLine("DG", "200", "12.5");
    EXPECT_EQ(cell(s.stockInGrid, 2, 6), "2.50");
    addLine("GC", "100", "12");
    EXPECT_EQ(s.stockInGrid.GetHeight(), 160);
    EXPECT_EQ(text(s.receiptKindsLabel, LabelEx::kText), "品种：3");
    EXPECT_EQ(text(s.receiptQuantityLabel, LabelEx::kText), "数量：1300.00");
    EXPECT_EQ(text(s.receiptTotalLabel, LabelEx::kText), "入库单总金额：33.70 元");

    // Leaving the page and coming back keeps the lines being entered.
    window->mainNavBar.ChooseButton(1);
    window->mainNavBar.ChooseButton(6);
    waitForDrugRows(51);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 4);
    EXPECT_EQ(text(s.receiptTotalLabel, LabelEx::kText), "入库单总金额：33.70 元");

    s.receivingClerkCombo.SetAttribute(ComboBoxEx::kText, Text("陈立新"));
    s.deliveryNoteEdit.SetAttribute(EditBoxEx::kText, Text("SH20261217001"));
    ExuiTestDriver::Click(s.bookButton);
    EXPECT_TRUE(s.BookingPending());
    ExuiTestDriver::Click(s.bookButton);
    ASSERT_TRUE(WaitFor([&] { return s.stockInResultBox.GetVisual(); }));
    EXPECT_TRUE(s.stockInSuccessPicture.GetVisual());
    EXPECT_FALSE(s.stockInFailurePicture.GetVisual());
    EXPECT_EQ(text(s.stockInResultLabel, LabelEx::kText), "恭喜您，药品入库成功！");
    const Json::Value receipt = lastReceipt();
    EXPECT_EQ(TextMember(receipt, "id"), "R2026121704");
    EXPECT_EQ(TextMember(receipt, "item_type"), "3");
    EXPECT_EQ(TextMember(receipt, "inbound_quantity"), "1300.00");
    EXPECT_EQ(TextMember(receipt, "inbound_total_amount"), "33.70 元");
    EXPECT_EQ(TextMember(receipt, "type"), "采购入库");
    EXPECT_EQ(TextMember(receipt, "operator_id"), "陈立新");
    ASSERT_EQ(receipt["lines"].size(), 3u);
    EXPECT_EQ(TextMember(receipt["lines"][0], "inbound_unit_price"), "0.03000");
    EXPECT_EQ(TextMember(receipt["lines"][0], "stock_quantity"), "4837.00");
    EXPECT_EQ(TextMember(receipt["lines"][1], "inbound_unit_price"), "0.01250");
    EXPECT_EQ(TextMember(receipt["lines"][2], "inbound_unit_price"), "0.01200");
    EXPECT_EQ(TextMember(*clinicHerb("H0001"), "stock_quantity"), "4837");

    ExuiTestDriver::Click(s.stockInResultButton);
    EXPECT_FALSE(s.stockInWindow.GetVisual());
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 1);
    EXPECT_EQ(text(s.receiptKindsLabel, LabelEx::kText), "品种：-");
    EXPECT_EQ(text(s.receiptTotalLabel, LabelEx::kText), "入库单金额：-");

    // The receipts, newest first; a double click opens one.
    page().inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(
        WaitFor([&] { return !page().receiptListGrid.GetDisabled() && page().receiptListGrid.GetItemCount() == 5; }));
    EXPECT_EQ(cell(page().receiptListGrid, 1, 1), "R2026121704");
    EXPECT_EQ(cell(page().receiptListGrid, 1, 7), "33.70");
    EXPECT_EQ(cell(page().receiptListGrid, 4, 1), "R2026112801");
    EXPECT_EQ(cell(page().receiptListGrid, 4, 4), "亳州市京皖中药饮片厂");
    EXPECT_EQ(page().receiptPager.GetAttribute(PageNavigBarEx::kPageCount).ToInt(), 1);
    ControlEventArgs doubleClick;
    doubleClick.values = {4, 1, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &page().receiptListGrid, doubleClick);
    ASSERT_TRUE(page().receiptDetailWindow.GetVisual());
    ASSERT_TRUE(WaitFor([&] { return page().receiptDetailGrid.GetItemCount() == 5; }));
    EXPECT_EQ(text(page().detailSupplierCombo, ComboBoxEx::kText), "亳州市京皖中药饮片厂");
    EXPECT_EQ(text(page().detailCheckerCombo, ComboBoxEx::kText), "陈立新");
    EXPECT_EQ(text(page().detailDeliveryNoteEdit, EditBoxEx::kText), "SH20261128041");
    EXPECT_EQ(cell(page().receiptDetailGrid, 1, 1), "黄芪");
    EXPECT_EQ(cell(page().receiptDetailGrid, 1, 3), "克");
    // The purchase price as the clinic keeps it, per gram: the unit beside it says 克.
    EXPECT_EQ(cell(page().receiptDetailGrid, 1, 5), "0.06000");
    EXPECT_EQ(cell(page().receiptDetailGrid, 0, 5), "进价");
    EXPECT_EQ(cell(page().receiptDetailGrid, 1, 8), "");
    EXPECT_EQ(cell(page().receiptDetailGrid, 1, 9), "");

    // 附子 of 15 December, at 0.22 a gram: never 220.00 beside 克.
    doubleClick.values = {2, 1, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &page().receiptListGrid, doubleClick);
    ASSERT_TRUE(WaitFor([&] { return cell(page().receiptDetailGrid, 1, 1) == "川芎"; }));
    ASSERT_EQ(page().receiptDetailGrid.GetItemCount(), 4);
    const char* const prices[][2] = {{"川芎", "0.07000"}, {"附子", "0.22000"}, {"干姜", "0.06000"}};
    for (int32_t row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(page().receiptDetailGrid, row, 1), prices[row - 1][0]);
        EXPECT_EQ(cell(page().receiptDetailGrid, row, 3), "克");
        EXPECT_EQ(cell(page().receiptDetailGrid, row, 5), prices[row - 1][1]);
    }
}

// Both prices of the drug form, per 1000 g, take only a figure to the cent: a figure refused is named in the
// form's notice and no drug reaches the clinic; a figure taken goes per gram, as the catalogue keeps prices.
TEST_F(InventoryAgainstClinic, BothPricesOfTheDrugFormTakeOnlyAFigureToTheCent)
{
    enterCatalogue();
    DrugFormPart& form = page().drugForm;
    ExuiTestDriver::Click(page().newDrugButton);
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    int drugs = 0;
    // A new drug of its own name, priced 0 under 固定售价.
    const auto fill = [&] {
        form.drugNameEdit.SetAttribute(EditBoxEx::kText, Text::FromUtf8("新药" + std::to_string(++drugs)));
        form.acronymEdit.SetAttribute(EditBoxEx::kText, Text("XY"));
        form.drugCostEdit.SetAttribute(EditBoxEx::kText, Text("0"));
        form.pricingValueBox.SetAttribute(EditBoxEx::kText, Text("0"));
    };
    const struct
    {
        EditBoxEx* box;
        const char* name;
        const char* member;
    } boxes[] = {{&form.drugCostEdit, "成本价格", "purchase_price"}, {&form.pricingValueBox, "零售价格", "sale_price"}};
    ASSERT_EQ(form.fixedPriceRadio.GetAttribute(RadioBoxEx::kState).ToInt(), 1);
    for (const auto& b : boxes) {
        const size_t added = clinic->Received("outpatient_6000").size();
        for (const MoneyFigures::Refused& r : MoneyFigures::RefusedFigures()) {
            SCOPED_TRACE(std::string(b.name) + " " + MoneyFigures::Traced(r.typed));
            fill();
            b.box->SetAttribute(EditBoxEx::kText, Text::FromUtf8(r.typed));
            ExuiTestDriver::Click(form.drugSaveButton);
            EXPECT_FALSE(form.drugStatusBox.GetVisual());
            ASSERT_FALSE(Notification::Open().empty());
            EXPECT_EQ(Notification::Open().back().text.ToUtf8(), b.name + r.why);
        }
        EXPECT_EQ(clinic->Received("outpatient_6000").size(), added);
        for (const MoneyFigures::Taken& t : MoneyFigures::TakenFigures()) {
            SCOPED_TRACE(std::string(b.name) + " " + MoneyFigures::Traced(t.typed));
            fill();
            b.box->SetAttribute(EditBoxEx::kText, Text::FromUtf8(t.typed));
            ExuiTestDriver::Click(form.drugSaveButton);
            ASSERT_TRUE(WaitFor([&] { return form.drugSuccessPicture.GetVisual(); }));
            const std::optional<Json::Value> drug =
                ParseJsonObject(TextMember(clinic->Received("outpatient_6000").back(), "data"));
            ASSERT_TRUE(drug.has_value());
            EXPECT_EQ(TextMember(*drug, b.member), t.perGram);
            ExuiTestDriver::Click(form.continueAddingButton);
        }
    }
}

// The quantity and the price of a receipt line take only a figure to the cent: a figure refused is named with
// its line and no receipt reaches the clinic; a figure taken goes as typed without the blanks around it, the
// price per gram.
TEST_F(InventoryAgainstClinic, TheQuantityAndPriceOfAReceiptLineTakeOnlyAFigureToTheCent)
{
    enterCatalogue();
    StockInPart& s = page().stockIn;
    ExuiTestDriver::Click(page().stockInOpenButton);
    addLine("HQ", "1000", "30");
    // The cell of the line entered again: a click on it, its text, Enter.
    const auto enter = [&](int32_t column, const std::string& typed) {
        elementClick(s.stockInGrid, 1, column, 0);
        ASSERT_TRUE(s.receiptCellEdit.GetVisual());
        s.receiptCellEdit.SetAttribute(EditBoxEx::kText, Text::FromUtf8(typed));
        press(s.receiptCellEdit, 13);
    };
    const struct
    {
        int32_t column;
        const char* name;
        const char* member;
        const char* kept;
    } cells[] = {{4, "数量", "inbound_qty", "1000"}, {5, "进价", "inbound_unit_price", "30"}};
    for (const auto& c : cells) {
        for (const MoneyFigures::Refused& r : MoneyFigures::RefusedFigures()) {
            SCOPED_TRACE(std::string(c.name) + " " + MoneyFigures::Traced(r.typed));
            enter(c.column, r.typed);
            ExuiTestDriver::Click(s.bookButton);
            EXPECT_FALSE(s.BookingPending());
            ASSERT_FALSE(Notification::Open().empty());
            EXPECT_EQ(Notification::Open().back().text.ToUtf8(), std::string("第1行（黄芪）的") + c.name + r.why);
            enter(c.column, c.kept);
        }
    }
    EXPECT_TRUE(clinic->Received("outpatient_6004").empty());
    for (const auto& c : cells) {
        for (const MoneyFigures::Taken& t : MoneyFigures::TakenFigures()) {
            SCOPED_TRACE(std::string(c.name) + " " + MoneyFigures::Traced(t.typed));
            if (!s.stockInWindow.GetVisual()) {
                ExuiTestDriver::Click(page().stockInOpenButton);
                addLine("HQ", "1000", "30");
            }
            enter(c.column, t.typed);
            const size_t before = clinic->Received("outpatient_6004").size();
            ExuiTestDriver::Click(s.bookButton);
            ASSERT_TRUE(WaitFor([&] { return s.stockInResultBox.GetVisual(); }));
            ASSERT_EQ(clinic->Received("outpatient_6004").size(), before + 1);
            EXPECT_TRUE(s.stockInSuccessPicture.GetVisual());
            const Json::Value line = lastReceipt()["lines"][0];
            EXPECT_EQ(TextMember(line, c.member), c.column == 4 ? t.trimmed : t.perGram);
            ExuiTestDriver::Click(s.stockInResultButton);
        }
    }
}

TEST_F(InventoryAgainstClinic, LinesAreDeletedAsRecordedAndARefusedReceiptKeepsThem)
{
    enterCatalogue();
    ExuiTestDriver::Click(page().stockInOpenButton);
    StockInPart& s = page().stockIn;
    addLine("HQ", "1000", "30");
    addLine("DG", "200", "12.5");

    // The box opened for line 1; a click on line 2 meanwhile does not change which line goes.
    elementClick(s.stockInGrid, 1, 11, 0);
    ASSERT_TRUE(s.receiptDeleteBox.GetVisual());
    EXPECT_EQ(text(s.receiptDeleteLabel, LabelEx::kText), "是否删除当前药品：黄芪");
    elementClick(s.stockInGrid, 2, 4, 0);
    ExuiTestDriver::Click(s.receiptDeleteConfirm);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    EXPECT_EQ(cell(s.stockInGrid, 1, 1), "当归");
    EXPECT_EQ(s.stockInGrid.GetHeight(), 80);
    EXPECT_EQ(text(s.receiptKindsLabel, LabelEx::kText), "品种：1");
    EXPECT_EQ(text(s.receiptTotalLabel, LabelEx::kText), "入库单总金额：2.50 元");
    // A header click or a stale confirmation deletes nothing.
    elementClick(s.stockInGrid, 0, 11, 0);
    EXPECT_FALSE(s.receiptDeleteBox.GetVisual());
    ExuiTestDriver::Click(s.receiptDeleteConfirm);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 2);

    // A line without a quantity, or with one below zero, is refused by the window, which names the line; nothing
    // goes to the clinic.
    addLine("GC", "", "12");
    const auto refusedWith = [&](const char* notice) {
        ExuiTestDriver::Click(s.bookButton);
        EXPECT_FALSE(s.BookingPending());
        EXPECT_FALSE(s.stockInResultBox.GetVisual());
        ASSERT_FALSE(Notification::Open().empty());
        EXPECT_EQ(Notification::Open().back().text.ToUtf8(), notice);
        EXPECT_EQ(Notification::Open().back().anchorName.ToUtf8(), "标签EX_101");
    };
    // A cell of line 2 entered again: a click on it, its text, Enter.
    const auto enter = [&](int32_t column, const char* typed) {
        elementClick(s.stockInGrid, 2, column, 0);
        ASSERT_TRUE(s.receiptCellEdit.GetVisual());
        s.receiptCellEdit.SetAttribute(EditBoxEx::kText, Text(typed));
        press(s.receiptCellEdit, 13);
    };
    refusedWith("请填写第2行（甘草）的数量！");
    enter(4, "-200");
    refusedWith("第2行（甘草）的数量不能小于0，请重新填写！");
    enter(5, "abc");
    enter(4, "0");
    refusedWith("第2行（甘草）的进价只能填写数字，请重新填写！");
    EXPECT_TRUE(clinic->Received("outpatient_6004").empty());

    // A line of no quantity is refused by the clinic: the failure shows and the lines stay.
    enter(5, "12");
    ExuiTestDriver::Click(s.bookButton);
    ASSERT_TRUE(WaitFor([&] { return s.stockInResultBox.GetVisual(); }));
    EXPECT_TRUE(s.stockInFailurePicture.GetVisual());
    EXPECT_FALSE(s.stockInSuccessPicture.GetVisual());
    ExuiTestDriver::Click(s.stockInResultButton);
    EXPECT_TRUE(s.stockInWindow.GetVisual());
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 3);
    EXPECT_FALSE(s.BookingPending());
}
