#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "inventory/InventoryPage.h"
#include "inventory/screen/InventoryScreenFixture.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QFontMetrics>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The drug catalogue and the stock-in as a clinic manager works them, on the real screen against the scripted
// clinic with clicks and keys only: a drug is added, changed and deleted; two herbs typed by name are booked in,
// and the stock, the receipt list and the receipt's detail show them. The pictures are
// <size>-BackOfficeStock...-<state>.png.

namespace {

class BackOfficeStock : public InventoryScreen
{
protected:
    void searchCatalogue(const QString& text)
    {
        if (ControlGetVisual(control("标签EX_库存_提示药品搜索")) != 0) {
            clickBox("标签EX_库存_提示药品搜索");
        } else {
            clickBox("编辑框EX_库存_药品_查询内容");
        }
        ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
        ScreenKeys::Type(text);
        ScreenKeys::Press(Qt::Key_Return);
    }

    void clickElement(AdvancedGridEx& grid, int row, int column, int element)
    {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    }

    // A herb of the clinic's catalogue by name, as the clinic holds it now (null when there is none).
    Json::Value clinicHerb(const std::string& name) const { return clinicRecord("herbs", "name", name); }

    // Types a herb into the stock-in search a character at a time, each after the results of the last have come.
    void typeHerb(const QString& typed)
    {
        StockInPart& s = page().stockIn;
        ScreenKeys::Type(typed,
                         [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, lookUpPromisedMs())); });
    }

    // The stock-in window, opened on the inventory page from the receipt list.
    void openStockIn()
    {
        openInventoryPage();
        ASSERT_FALSE(HasFatalFailure());
        openReceiptList();
        ASSERT_FALSE(HasFatalFailure());
        clickBox("按钮EX_库存_入库_操作_采购入库");
        ASSERT_TRUE(page().stockIn.stockInWindow.GetVisual());
    }

    // The quantity and the unit price of the line just added, each typed and taken with Enter.
    static void enterLine(const QString& quantity, const QString& price)
    {
        ScreenKeys::Type(quantity);
        ScreenKeys::Press(Qt::Key_Return);
        ScreenKeys::Type(price);
        ScreenKeys::Press(Qt::Key_Return);
    }

    Text label(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)); }
};

} // namespace

TEST_F(BackOfficeStock, ADrugIsAddedChangedAndDeleted)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    // The summary says what the catalogue reply says, and no sample figures.
    EXPECT_EQ(label("标签EX_库存_品种数量"), Text("共 50 个品种"));
    EXPECT_EQ(label("标签EX_库存_总成本"), Text());
    EXPECT_EQ(label("标签EX_库存_总售价"), Text());

    clickBox("按钮EX_库存_药品_操作_建档");
    clickBox("按钮EX_库存_药品_新建药品");
    ASSERT_TRUE(p.drugForm.drugFormWindow.GetVisual());
    EXPECT_EQ(label("标签EX_66"), Text("新增药品（中药饮品）"));
    clickBox("编辑框EX_库存_新增药品_通用名称");
    ScreenKeys::Type(QStringLiteral("紫苏叶"));
    clickBox("编辑框EX_库存_新增药品_拼音简码");
    ScreenKeys::Type(QStringLiteral("ZSY"));
    clickBox("编辑框EX_库存_新增药品_产地");
    ScreenKeys::Type(QStringLiteral("江苏"));
    // A cost below zero is refused by its box's name; typed again, the drug goes.
    clickBox("编辑框EX_库存_新增药品_成本价格");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("-5"));
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("成本价格不能小于0，请重新填写！"));
    EXPECT_FALSE(p.drugForm.drugStatusBox.GetVisual());
    shot("refused-cost");
    clickBox("编辑框EX_库存_新增药品_成本价格");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("30"));
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label("标签EX_52") == Text("恭喜您，药品添加成功！"); }, lookUpPromisedMs()));
    const Json::Value added = clinicHerb("紫苏叶");
    ASSERT_FALSE(added.isNull());
    EXPECT_EQ(TextMember(added, "acronym"), "ZSY");
    EXPECT_EQ(TextMember(added, "origin"), "江苏");
    EXPECT_EQ(TextMember(added, "purchase_price"), "0.03000");
    EXPECT_EQ(clinic->Received("outpatient_6000").size(), 1u);
    clickBox("图片框EX_库存_药品_关闭新增");
    // Fifty to a page: the count under the list tells the new drug.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return label("标签EX_库存_品种数量") == Text("共 51 个品种"); }, lookUpPromisedMs()));
    waitForCatalogue(51);

    searchCatalogue(QStringLiteral("紫苏叶"));
    waitForCatalogue(2);
    EXPECT_EQ(GridInspector::ElementText(p.drugCatalogueGrid, 1, InventoryPage::kNameColumn, 0), Text("紫苏叶"));
    clickElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.drugForm.drugNameEdit.GetAttribute(EditBoxEx::kText).ToText() == Text("紫苏叶")
                   && !p.drugForm.drugSaveButton.GetDisabled();
        },
        lookUpPromisedMs()));
    EXPECT_EQ(label("标签EX_66"), Text("修改药品（中药饮品）"));
    shot("drug-form");
    clickBox("编辑框EX_库存_新增药品_功效");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("行气宽中"));
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return TextMember(clinicHerb("紫苏叶"), "effect") == "行气宽中"; }, lookUpPromisedMs()));
    // The change answered closes the form by itself and asks for the catalogue: a click on the status box's close
    // would land, once the answer has come, on whatever the form covered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.drugForm.drugFormWindow.GetVisual(); }, lookUpPromisedMs()))
        << "the form of the change answered is still open";
    waitForCatalogue(2);

    clickElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 2);
    ASSERT_TRUE(p.drugDeleteBox.GetVisual());
    // The whole prompt stands before the buttons.
    const QWidget* prompt = p.drugDeleteLabel.Widget();
    const Text promptText = label("标签EX_库存_药品_提示删除信息");
    EXPECT_EQ(promptText, Text("是否删除药品：紫苏叶"));
    const int needed = QFontMetrics(prompt->font()).horizontalAdvance(QString::fromStdString(promptText.ToUtf8()));
    EXPECT_LE(needed, prompt->width());
    EXPECT_LE(onScreen("标签EX_库存_药品_提示删除信息").left() + needed, onScreen("按钮EX_库存_药品_确认删除").left());
    shot("delete-prompt");
    clickBox("按钮EX_库存_药品_确认删除");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinicHerb("紫苏叶").isNull(); }, lookUpPromisedMs()));
    waitForCatalogue(1);
    EXPECT_EQ(label("标签EX_库存_品种数量"), Text("共 0 个品种"));
}

// A line whose quantity is below zero, or whose price is no number, is refused by its place and drug before
// anything is booked; mended, the receipt goes.
TEST_F(BackOfficeStock, ALineWithoutANumberIsNamedAndNothingIsBooked)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    StockInPart& s = p.stockIn;
    clickBox("标签EX_库存_入库_提示搜索入库药品");
    typeHerb(QStringLiteral("hq"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInSearchGrid.GetItemCount() >= 2; }, lookUpPromisedMs()));
    EXPECT_EQ(GridInspector::ElementText(s.stockInSearchGrid, 1, 1, 0), Text("黄芪"));
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    enterLine(QStringLiteral("-200"), QStringLiteral("30"));
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("第1行（黄芪）的数量不能小于0，请重新填写！"));
    EXPECT_FALSE(s.stockInResultBox.GetVisual());
    shot("refused-line");

    // The quantity cell clicked and typed again.
    clickElement(s.stockInGrid, 1, StockInPart::kQuantity, 0);
    ASSERT_TRUE(s.receiptCellEdit.GetVisual());
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("200"));
    ScreenKeys::Press(Qt::Key_Return);
    ScreenKeys::Press(Qt::Key_Return);
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(label("标签EX_68"), Text("恭喜您，药品入库成功！"));
    const std::vector<Json::Value> booked = clinic->Received("outpatient_6004");
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_NE(TextMember(booked[0], "data").find(R"("inbound_qty":"200")"), std::string::npos);
    EXPECT_NE(TextMember(booked[0], "data").find(R"("inbound_total_amount":"6.00 元")"), std::string::npos);
}

// A line entered, the keys come back to the emptied search box; an Enter there with nothing typed adds no line
// (the hidden results of the last search are not taken again).
TEST_F(BackOfficeStock, AStrayEnterInTheEmptiedSearchBoxAddsNoLine)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    StockInPart& s = p.stockIn;

    clickBox("标签EX_库存_入库_提示搜索入库药品");
    typeHerb(QStringLiteral("当归"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 2);
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    enterLine(QStringLiteral("1000"), QStringLiteral("60"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInSearchEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    ASSERT_TRUE(s.stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText().IsEmpty());
    ASSERT_FALSE(s.stockInSearchGrid.GetVisual());

    ScreenKeys::Press(Qt::Key_Return);
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 2) << "the stray Enter added a line";
    EXPECT_EQ(s.receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("入库单总金额：60.00 元"));
    shot("stray-enter");
    // The next herb is typed; an Enter before the results of its last letter have come takes none of the results
    // of the letters before, and the list stays open for the answer: the Enter takes its first result once it has
    // come.
    typeHerb(QStringLiteral("D"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 2);
    // Enter follows the letter before the program has run its loop again, so the answer cannot have been taken in.
    ScreenKeys::Type(QStringLiteral("S"), [] {});
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 2) << "a result of the text before was taken";
    EXPECT_TRUE(s.stockInSearchGrid.GetVisual());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.SearchAnswered() && GridInspector::ElementText(s.stockInSearchGrid, 1, 1, 0) == Text("党参"); },
        lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInGrid.GetItemCount() == 3; }, lookUpPromisedMs()));
    EXPECT_EQ(GridInspector::ElementText(s.stockInGrid, 2, 1, 0), Text("党参"));
}

TEST_F(BackOfficeStock, TwoHerbsTypedByNameAreBookedIn)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    StockInPart& s = p.stockIn;
    const double angelicaBefore = std::atof(TextMember(clinicHerb("当归"), "stock_quantity").c_str());
    const double astragalusBefore = std::atof(TextMember(clinicHerb("黄芪"), "stock_quantity").c_str());

    openReceiptList();
    ASSERT_FALSE(HasFatalFailure());
    // The status column's header shows its caption, with no empty button drawn over it.
    EXPECT_EQ(GridInspector::ElementText(p.receiptListGrid, 0, 2, 0), Text("状态"));
    EXPECT_FALSE(GridInspector::IsWritten(p.receiptListGrid, 0, 2, 1));
    shot("receipt-list");
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());

    // The first herb by its name, typed as an input method gives it: each character lands after the last.
    clickBox("标签EX_库存_入库_提示搜索入库药品");
    typeHerb(QStringLiteral("当归"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(s.stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("当归"));
    ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 2);
    EXPECT_EQ(GridInspector::ElementText(s.stockInSearchGrid, 1, 1, 0), Text("当归"));
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    enterLine(QStringLiteral("1000"), QStringLiteral("60"));
    // The second by its initials, key by key.
    typeHerb(QStringLiteral("HQ"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(s.stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("HQ"));
    EXPECT_EQ(GridInspector::ElementText(s.stockInSearchGrid, 1, 1, 0), Text("黄芪"));
    ScreenKeys::Press(Qt::Key_Return);
    enterLine(QStringLiteral("500"), QStringLiteral("30"));
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 3);
    EXPECT_EQ(GridInspector::ElementText(s.stockInGrid, 1, StockInPart::kAmount, 0), Text("60.00"));
    EXPECT_EQ(GridInspector::ElementText(s.stockInGrid, 2, StockInPart::kAmount, 0), Text("15.00"));
    EXPECT_EQ(s.receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("入库单总金额：75.00 元"));
    clickBox("编辑框Ex_库存_入库_随货单号");
    ScreenKeys::Type(QStringLiteral("SH20261215001"));
    // The checking clerk's box ends before the delivery note's caption begins.
    EXPECT_LE(onScreen("组合框EX_库存_入库_验收人").right(), onScreen("标签EX_库存_入库_说明_随货单号").left());
    shot("stock-in");

    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(label("标签EX_68"), Text("恭喜您，药品入库成功！"));
    const Json::Value receipt = lastReceipt();
    EXPECT_EQ(TextMember(receipt, "inbound_total_amount"), "75.00 元");
    EXPECT_EQ(TextMember(receipt, "delivery_note_number"), "SH20261215001");
    ASSERT_EQ(receipt["lines"].size(), 2u);
    EXPECT_EQ(TextMember(receipt["lines"][0], "inbound_unit_price"), "0.06000");
    EXPECT_EQ(std::atof(TextMember(clinicHerb("当归"), "stock_quantity").c_str()), angelicaBefore + 1000);
    EXPECT_EQ(std::atof(TextMember(clinicHerb("黄芪"), "stock_quantity").c_str()), astragalusBefore + 500);
    clickBox("按钮EX_库存_入库_入库成功");
    EXPECT_FALSE(s.stockInWindow.GetVisual());

    // The list shows the new receipt first; its detail shows the prices as the clinic keeps them, per gram.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.receiptListGrid.GetItemCount() == 5 && !p.receiptListGrid.GetDisabled(); }, lookUpPromisedMs()));
    EXPECT_EQ(GridInspector::ElementText(p.receiptListGrid, 1, 7, 0), Text("75.00"));
    shot("receipt-list-booked");
    const std::optional<QPoint> first = GridInspector::CellPoint(p.receiptListGrid, 1, 1);
    ASSERT_TRUE(first.has_value());
    QTest::mouseDClick(GridInspector::MouseTarget(p.receiptListGrid), Qt::LeftButton, {}, *first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 3; }, lookUpPromisedMs()));
    EXPECT_TRUE(p.receiptDetailWindow.GetVisual());
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 1, 1, 0), Text("当归"));
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 0, 3, 0), Text("单位"));
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 0, 5, 0), Text("进价"));
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 1, 3, 0), Text("克"));
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 1, 5, 0), Text("0.06000"));
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 2, 5, 0), Text("0.03000"));
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 1, 8, 0), Text());
    EXPECT_EQ(GridInspector::ElementText(p.receiptDetailGrid, 1, 9, 0), Text());
    EXPECT_LE(onScreen("组合框EX_库存_入库详情_验收人").right(), onScreen("标签EX_库存_入库详情_说明_随货单号").left());
    shot("receipt-detail");
    clickBox("图片框EX_库存_入库单详情_关闭窗口");
    EXPECT_FALSE(p.receiptDetailWindow.GetVisual());

    // The catalogue shows the raised stock.
    clickAt(ScreenKeys::BarItem(control("工具条EX_库存_总导航"), QStringLiteral("仓库库存")));
    waitForCatalogue(51);
    searchCatalogue(QStringLiteral("当归"));
    waitForCatalogue(2);
    const Text stock = GridInspector::ElementText(p.drugCatalogueGrid, 1, 8, 0);
    EXPECT_EQ(std::atof(stock.ToUtf8().c_str()), angelicaBefore + 1000);
}

TEST_F(BackOfficeStock, ThePurchasingSearchShowsEveryTypedCharacter)
{
    openPageAs(kOwner, "采购");
    ASSERT_FALSE(HasFatalFailure());
    const QRect box = onScreen("编辑框EX_采购_搜索商品");
    const QRect category = onScreen("组合框EX_采购_搜索分类");
    const QRect button = onScreen("按钮EX_采购_搜索");
    // Clicked right of the category box, where the typing goes.
    clickAt(QPoint(category.right() + 20, box.center().y()));
    ScreenKeys::Type(QStringLiteral("1234567890ABC"));
    const QImage picture = shot("purchasing-search");
    // The first characters are drawn between the category box and the button, not under the category box.
    const QRect typing(QPoint(category.right() + 2, box.top() + 6), QPoint(category.right() + 40, box.bottom() - 6));
    EXPECT_GT(ScreenShots::CountPixels(picture, typing, ScreenShots::Dark), 20);
    EXPECT_LT(category.right(), button.left());
}

// One press books one receipt: a double click on 确认入库 whose second click comes after the clinic has answered the
// first, and another click while the success shows, send the receipt once; the stock rises once and the list gains
// one receipt. Emptied by the result's 确认, the window books a new receipt again.
TEST_F(BackOfficeStock, ADoubleClickOnTheBookButtonBooksTheReceiptOnce)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    StockInPart& s = p.stockIn;
    const double before = std::atof(TextMember(clinicHerb("甘草"), "stock_quantity").c_str());

    clickBox("标签EX_库存_入库_提示搜索入库药品");
    typeHerb(QStringLiteral("甘草"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 2);
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    enterLine(QStringLiteral("500"), QStringLiteral("40"));
    clickBox("组合框EX_库存_入库_供应商");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("亳州市京皖中药饮片厂"));
    ASSERT_EQ(s.supplierCombo.GetAttribute(ComboBoxEx::kText).ToText(), Text("亳州市京皖中药饮片厂"));

    doubleClickAt(onScreen("按钮EX_库存_入库_确认入库").center(), [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    });
    EXPECT_EQ(label("标签EX_68"), Text("恭喜您，药品入库成功！"));
    clickBox("按钮EX_库存_入库_确认入库");
    shot("booked-after-double-click");
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u);
    EXPECT_TRUE(s.bookButton.GetDisabled());
    clickBox("按钮EX_库存_入库_入库成功");
    EXPECT_FALSE(s.stockInWindow.GetVisual());
    // The list asked for after the booking shows it once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.receiptListGrid.GetItemCount() >= 5 && !p.receiptListGrid.GetDisabled(); }, lookUpPromisedMs()));
    EXPECT_EQ(p.receiptListGrid.GetItemCount(), 5);
    EXPECT_EQ(GridInspector::ElementText(p.receiptListGrid, 1, 7, 0), Text("20.00"));

    // The emptied window takes a new receipt with one click.
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    clickBox("标签EX_库存_入库_提示搜索入库药品");
    typeHerb(QStringLiteral("甘草"));
    ASSERT_FALSE(HasFatalFailure());
    ScreenKeys::Press(Qt::Key_Return);
    enterLine(QStringLiteral("100"), QStringLiteral("40"));
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    // Requests arrive in the order they left: every receipt sent before this one has been booked by now.
    const std::vector<Json::Value> booked = clinic->Received("outpatient_6004");
    ASSERT_EQ(booked.size(), 2u);
    EXPECT_NE(TextMember(booked[0], "data").find(R"("Supplier":"亳州市京皖中药饮片厂")"), std::string::npos);
    EXPECT_NE(TextMember(booked[0], "data").find(R"("inbound_qty":"500")"), std::string::npos);
    EXPECT_NE(TextMember(booked[1], "data").find(R"("inbound_qty":"100")"), std::string::npos);
    EXPECT_EQ(std::atof(TextMember(clinicHerb("甘草"), "stock_quantity").c_str()), before + 600);
}
