#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "core/RequestsInFlight.h"
#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

// Each reply of the drug form and the receipt view acts on the drug or receipt its request named, as a stock keeper
// sees it on the real screen against the scripted clinic (clicks and keys only): a late save changes no form opened
// meanwhile; a drug or receipt picked shows nothing of the last one until its own reply, which nothing overtaken
// fills; a changed drug's prices read like every other row's. The pictures are <size>-DrugReplies...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kShortBound{1500};

class DrugReplies : public InventoryScreen
{
protected:
    DrugFormPart& form() const { return page().drugForm; }

    // 编辑 of a catalogue row, clicked where it is drawn.
    void editRow(int row) { clickDrawn(gridElement(page().drugCatalogueGrid, row, InventoryPage::kActionsColumn, 1)); }

    bool formHolds(const char* name) const
    {
        return form().drugFormWindow.GetVisual() && textOf(form().drugNameEdit) == name
               && !form().drugSaveButton.GetDisabled();
    }

    // Every box of the form that shows a drug's contents.
    std::vector<const ExuiControl*> contentBoxes() const
    {
        const DrugFormPart& f = form();
        return {&f.drugNameEdit,
                &f.acronymEdit,
                &f.drugOriginEdit,
                &f.effectEdit,
                &f.usageEdit,
                &f.manufacturerEdit,
                &f.drugCostEdit,
                &f.pricingValueBox,
                &f.stockEdit,
                &f.productionDateEdit,
                &f.expiryDateEdit,
                &f.storageEdit};
    }

    // The paired look-ups still on their way: a reply taken in ends its own.
    static size_t onTheirWay() { return RequestsInFlight::OnTheConnection().Count(); }
};

struct LateSave
{
    const char* name;
    const char* type;
    bool change;
};

class DrugSaveLate : public DrugReplies, public testing::WithParamInterface<LateSave>
{
};

} // namespace

// A save told unknown, the form opened again and typed into: the save's late reply refreshes the catalogue and
// leaves the form, its status box and what is being typed as they are.
TEST_P(DrugSaveLate, TheFormOpenedMeanwhileStaysAsTyped)
{
    const LateSave& c = GetParam();
    PressGuard::SetReplyBound(kShortBound);
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    if (c.change) {
        searchCatalogue("甘草", 2);
        ASSERT_FALSE(HasFatalFailure());
        editRow(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("甘草"); }, 5000));
        typeInto("编辑框EX_库存_新增药品_功效", "补脾益气");
    } else {
        enterNewDrug();
    }
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies(c.type);
    Told told;
    answerWhenTold(told, "told-unknown");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, 10000)) << "nobody was told";
    expectUnknown(told, "药品目录");
    waitForCatalogue(2);
    ASSERT_FALSE(HasFatalFailure());

    // Opened again as it was kept, and typed into.
    if (c.change) {
        editRow(1);
    } else {
        clickBox("按钮EX_库存_药品_操作_建档");
        clickBox("按钮EX_库存_药品_新建药品");
    }
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    typeInto("编辑框EX_库存_新增药品_用法", "水煎服");
    const size_t asked = clinic->Received("outpatient_6001").size();
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return clinic->Received("outpatient_6001").size() > asked && !page().drugCatalogueGrid.GetDisabled(); },
        5000))
        << "the late reply did not refresh the catalogue";

    EXPECT_TRUE(form().drugFormWindow.GetVisual()) << "the late reply closed the form";
    EXPECT_FALSE(form().drugStatusBox.GetVisual()) << textOf(form().drugStatusLabel);
    EXPECT_EQ(textOf(form().drugNameEdit), c.change ? "甘草" : "紫苏叶");
    if (c.change) {
        EXPECT_EQ(textOf(form().effectEdit), "补脾益气");
    }
    // The typing goes on where it was.
    typeText("，温服");
    EXPECT_EQ(textOf(form().usageEdit), "水煎服，温服");
    EXPECT_FALSE(form().drugSaveButton.GetDisabled());
    shot("form-after-late-reply");
}

INSTANTIATE_TEST_SUITE_P(EveryDrugSave,
                         DrugSaveLate,
                         testing::Values(LateSave{"NewDrug", "outpatient_6000", false},
                                         LateSave{"DrugChange", "outpatient_6007", true}),
                         [](const testing::TestParamInfo<LateSave>& info) { return std::string(info.param.name); });

// With the clinic slow to send a drug, the form shows none of the drug shown before, takes no typing and saves
// nothing; the reply for a drug no longer picked fills nothing; the drug picked last fills the form when its own
// reply comes.
TEST_F(DrugReplies, APickedDrugShowsNothingOfTheLastOneUntilItsOwnReply)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    editRow(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("黄芪"); }, 5000));
    clickBox("按钮EX_库存_药品_取消新增药品");
    ASSERT_FALSE(form().drugFormWindow.GetVisual());

    clinic->HoldReplies("outpatient_6006");
    editRow(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, 5000));
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    for (const ExuiControl* box : contentBoxes()) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows the last drug's";
    }
    EXPECT_NE(textOf(form().drugIdLabel), "H0001");
    shot("form-while-the-drug-comes");
    // A person clicks the name box and types: the keys reach no box of the form.
    clickBox("编辑框EX_库存_新增药品_通用名称");
    ScreenKeys::Type(QStringLiteral("某药"));
    for (const ExuiControl* box : contentBoxes()) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " took typing";
    }
    clickBox("按钮EX_库存_药品_新增");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(clinic->Received("outpatient_6007").empty());
    EXPECT_TRUE(clinic->Received("outpatient_6000").empty());

    // Another drug picked before the first one's reply: that reply, when it comes, fills nothing.
    clickBox("按钮EX_库存_药品_取消新增药品");
    editRow(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 2; }, 5000));
    // Only the two drugs' look-ups are left on their way once the look-up that marked the clinic's arrivals is
    // answered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_6009", 0) && onTheirWay() == 2; },
        5000));
    const size_t waiting = onTheirWay();
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onTheirWay() < waiting; }, 5000));
    for (const ExuiControl* box : contentBoxes()) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows a drug no longer picked";
    }
    EXPECT_TRUE(form().drugSaveButton.GetDisabled());

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("甘草"); }, 5000));
    EXPECT_EQ(textOf(form().drugIdLabel), "H0003");
    EXPECT_EQ(textOf(form().acronymEdit), "GC");
    typeInto("编辑框EX_库存_新增药品_功效", "调和诸药");
    EXPECT_EQ(textOf(form().effectEdit), "调和诸药");
}

// A receipt opened while the clinic is slow shows none of the receipt shown before; the reply for a receipt no
// longer open fills nothing.
TEST_F(DrugReplies, AnOpenedReceiptShowsNothingOfTheLastOneUntilItsOwnReply)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    openReceiptList();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    doubleClickAt(gridCell(p.receiptListGrid, 3, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 5; }, 5000));
    ASSERT_EQ(textOf(p.detailDeliveryNoteEdit), "SH20261128041");
    clickBox("图片框EX_库存_入库单详情_关闭窗口");

    clinic->HoldReplies("outpatient_6009");
    doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, 5000));
    ASSERT_TRUE(p.receiptDetailWindow.GetVisual());
    EXPECT_EQ(p.receiptDetailGrid.GetItemCount(), 1) << "the last receipt's lines show";
    for (const ExuiControl* box : std::initializer_list<const ExuiControl*>{&p.detailSupplierCombo,
                                                                            &p.detailClerkCombo,
                                                                            &p.detailCheckerCombo,
                                                                            &p.detailRemarkEdit,
                                                                            &p.detailDeliveryNoteEdit}) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows the last receipt's";
    }
    shot("receipt-while-it-comes");

    clickBox("图片框EX_库存_入库单详情_关闭窗口");
    doubleClickAt(gridCell(p.receiptListGrid, 2, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 2; }, 5000));
    const size_t waiting = onTheirWay();
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onTheirWay() < waiting; }, 5000));
    EXPECT_EQ(p.receiptDetailGrid.GetItemCount(), 1) << "a receipt no longer open filled the view";
    EXPECT_EQ(textOf(p.detailDeliveryNoteEdit), "");

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 6; }, 5000));
    EXPECT_EQ(textOf(p.detailDeliveryNoteEdit), "SH20261205042");
}

// After 修改保存 the changed drug's prices read as every other row's; a new drug's form starts without the ID of the
// drug shown last.
TEST_F(DrugReplies, AChangedDrugsPricesReadLikeTheOthersAndANewDrugHasNoId)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    ASSERT_EQ(cellText(p.drugCatalogueGrid, 4, InventoryPage::kNameColumn), "党参");
    EXPECT_EQ(cellText(p.drugCatalogueGrid, 4, 6), "0.11");
    EXPECT_EQ(cellText(p.drugCatalogueGrid, 4, 7), "0.22");
    editRow(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("党参"); }, 5000));
    EXPECT_EQ(textOf(form().drugCostEdit), "110.00");
    typeInto("编辑框EX_库存_新增药品_功效", "补中益气");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TextMember(clinicRecord("herbs", "name", "党参"), "effect") == "补中益气"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !form().drugFormWindow.GetVisual() && !p.drugCatalogueGrid.GetDisabled()
                   && p.drugCatalogueGrid.GetItemCount() == 51;
        },
        5000));
    EXPECT_EQ(cellText(p.drugCatalogueGrid, 4, 6), "0.11");
    EXPECT_EQ(cellText(p.drugCatalogueGrid, 4, 7), "0.22");
    for (int row = 1; row < p.drugCatalogueGrid.GetItemCount(); ++row) {
        for (int column : {6, 7}) {
            const std::string price = cellText(p.drugCatalogueGrid, row, column);
            const size_t point = price.find('.');
            EXPECT_TRUE(point != std::string::npos && price.size() - point - 1 == 2)
                << "row " << row << " shows " << price;
        }
    }
    shot("catalogue-after-change");

    clickBox("按钮EX_库存_药品_操作_建档");
    clickBox("按钮EX_库存_药品_新建药品");
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    EXPECT_EQ(textOf(form().drugIdLabel).find("H0"), std::string::npos) << textOf(form().drugIdLabel);
    shot("new-drug-form");
}
