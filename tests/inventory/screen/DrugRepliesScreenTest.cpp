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
// sees it on the real screen against the scripted clinic (clicks and keys only): a save in doubt leaves the next
// save its own answer; a drug or receipt picked shows nothing of the last one until its own reply, which nothing
// overtaken or out of step fills, and a pick whose answer is lost is told and can be made again; a changed drug's
// prices read like every other row's. The pictures are <size>-<suite>...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kShortBound{1500};

class DrugReplies : public InventoryScreen
{
protected:
    DrugFormPart& form() const { return page().drugForm; }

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
};

struct SaveInDoubt
{
    const char* name;
    const char* type;
    bool change;
};

class DrugSaveInDoubt : public DrugReplies, public testing::WithParamInterface<SaveInDoubt>
{
};

enum class Loss
{
    Dropped,
    Unreadable,
};

struct LostCase
{
    const char* name;
    const char* type;
    Loss loss;
};

class LostLookUp : public DrugReplies, public testing::WithParamInterface<LostCase>
{
};

struct AnswerOrder
{
    const char* name;
    bool newestFirst;
};

class DrugAnswersInAnyOrder : public DrugReplies, public testing::WithParamInterface<AnswerOrder>
{
};

} // namespace

// A save whose reply does not come within the bound is told unknown, and the desk makes its connection again: the
// reply can no longer come on it. The entry kept from it comes back named when its form is opened again, and the
// next save gets its own answer, with no "unknown" of its own and no notice naming the first.
TEST_P(DrugSaveInDoubt, TheNextSaveGetsItsOwnAnswer)
{
    const SaveInDoubt& c = GetParam();
    PressGuard::SetReplyBound(kShortBound);
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    enterDrugToSave(c.change);
    ASSERT_FALSE(HasFatalFailure());
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    const size_t lists = clinic->Received("outpatient_6001").size();
    clinic->HoldReplies(c.type);
    Told told;
    answerWhenTold(told, "told-unknown");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, "药品目录");
    EXPECT_NE(told.text.find("没有答复"), std::string::npos) << told.text;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected(); },
        lookUpPromisedMs()))
        << "the connection was not made again";
    // Refreshed where it stands: 甘草 as searched for its change; unsearched for a new drug, which the clinic added
    // and the catalogue counts.
    waitForRefreshedCatalogue(lists, c.change ? 2 : 51, c.change ? "共 1 个品种" : "共 51 个品种");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(textOf(page().drugSearchEdit), c.change ? "甘草" : "");
    // The held reply went with the old connection: nothing brings it now.
    clinic->ReleaseHeld();

    // Opened again, the form names the entry in doubt as it was sent.
    Told asked;
    answerWhenTold(asked, "kept-named", c.change ? "保留这些修改" : "清空表单");
    if (c.change) {
        editRow(1);
    } else {
        clickBox("按钮EX_库存_药品_操作_建档");
        clickBox("按钮EX_库存_药品_新建药品");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.answered; }, lookUpPromisedMs()))
        << "the kept entry came back unnamed";
    keyboardBack();
    EXPECT_EQ(asked.title, c.change ? "修改结果未知" : "新增结果未知");
    EXPECT_NE(asked.text.find(c.change ? "甘草" : "紫苏叶"), std::string::npos) << asked.text;
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    if (c.change) {
        EXPECT_EQ(textOf(form().effectEdit), "补脾益气");
        typeInto("编辑框EX_库存_新增药品_用法", "水煎服");
    } else {
        // Dropped: an empty form for the next drug.
        EXPECT_EQ(textOf(form().drugNameEdit), "");
        typeInto("编辑框EX_库存_新增药品_通用名称", "紫苏梗");
        typeInto("编辑框EX_库存_新增药品_拼音简码", "ZSG");
        typeInto("编辑框EX_库存_新增药品_产地", "江苏");
    }
    ASSERT_FALSE(HasFatalFailure());
    shot("form-reopened");

    // The same drug changed again while the first change is in doubt: the desk asks first, and 确定 sends it.
    Told repeat;
    if (c.change) {
        answerWhenTold(repeat, "asked-before-repeating", "确定");
    }
    Told unexpected;
    clickBox("按钮EX_库存_药品_新增");
    if (c.change) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return repeat.answered; }, lookUpPromisedMs())) << "not asked first";
        EXPECT_EQ(repeat.title, "可能重复办理");
        EXPECT_NE(repeat.text.find("确定要再修改药品吗？"), std::string::npos) << repeat.text;
    }
    answerWhenTold(unexpected, "unexpected-box");
    if (c.change) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form().drugFormWindow.GetVisual(); }, lookUpPromisedMs()))
            << textOf(form().drugStatusLabel);
        EXPECT_EQ(TextMember(clinicRecord("herbs", "name", "甘草"), "ausage"), "水煎服");
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return form().drugSuccessPicture.GetVisual(); }, lookUpPromisedMs()))
            << textOf(form().drugStatusLabel);
        EXPECT_EQ(textOf(form().drugStatusLabel), "恭喜您，药品添加成功！");
        EXPECT_FALSE(clinicRecord("herbs", "name", "紫苏梗").isNull());
    }
    EXPECT_EQ(clinic->Received(c.type).size(), 2u);
    EXPECT_EQ(noticeHolding("先前结果未知"), "");
    // No "unknown" of its own comes at the bound either.
    EXPECT_FALSE(QTest::qWaitFor([&] { return unexpected.answered; }, 2 * static_cast<int>(kShortBound.count())))
        << unexpected.text;
    shot("answered");
}

INSTANTIATE_TEST_SUITE_P(EveryDrugSave,
                         DrugSaveInDoubt,
                         testing::Values(SaveInDoubt{"NewDrug", "outpatient_6000", false},
                                         SaveInDoubt{"DrugChange", "outpatient_6007", true}),
                         [](const testing::TestParamInfo<SaveInDoubt>& info) { return std::string(info.param.name); });

// A drug or a receipt picked whose answer is lost: a look-up bound later the desk makes its connection again, the
// person is told, nothing stays covered or loading, and the same pick and another one fill from their own answers.
// One whose answer comes as a frame that cannot be read is asked again on the connection made again and shows the
// record picked, untold.
TEST_P(LostLookUp, ThePickIsReadAgainOrToldAndCanBeMadeAgain)
{
    const LostCase& c = GetParam();
    const bool drug = std::string(c.type) == "outpatient_6006";
    RequestsInFlight::SetLookUpBound(kShortBound);
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    if (!drug) {
        openReceiptList();
        ASSERT_FALSE(HasFatalFailure());
    }
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    if (c.loss == Loss::Dropped) {
        clinic->DropOneReply(c.type);
    } else {
        clinic->UnreadableInsteadOfReply(c.type);
    }
    if (drug) {
        editRow(1);
    } else {
        doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
    }
    if (c.loss == Loss::Unreadable) {
        // Asked again on the connection made again, the record picked fills its window.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return RequestsInFlight::OnTheConnection().Connection() > connection
                       && (drug ? formHolds("黄芪") : textOf(p.detailDeliveryNoteEdit) == "SH20261215043");
            },
            lookUpPromisedMs()))
            << "the pick whose answer could not be read was not asked again";
        EXPECT_EQ(noticeHolding("没有读到"), "");
        if (drug) {
            EXPECT_EQ(textOf(form().drugIdLabel), "H0001");
        } else {
            EXPECT_EQ(p.receiptDetailGrid.GetItemCount(), 4);
        }
        shot("read-again");
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticeHolding("没有读到").empty(); }, lookUpPromisedMs()))
        << "the pick whose answer was lost was never told";
    const std::string notice = noticeHolding("没有读到");
    EXPECT_NE(notice.find(drug ? "黄芪" : "R2026121503"), std::string::npos) << notice;
    shot("told");
    EXPECT_FALSE(p.inventoryCover.GetVisual());
    EXPECT_FALSE(drug ? form().drugFormWindow.GetVisual() : p.receiptDetailWindow.GetVisual());
    // The answer missing past its bound, the desk makes the connection again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->ServerConnected() && RequestsInFlight::OnTheConnection().Connection() > connection; },
        lookUpPromisedMs()));

    if (drug) {
        editRow(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("黄芪"); }, lookUpPromisedMs()))
            << "the same drug picked again";
        EXPECT_EQ(textOf(form().drugIdLabel), "H0001");
        clickBox("按钮EX_库存_药品_取消新增药品");
        editRow(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("当归"); }, lookUpPromisedMs())) << "another drug picked";
        EXPECT_EQ(textOf(form().drugIdLabel), "H0002");
    } else {
        doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 4; }, lookUpPromisedMs()))
            << "the same receipt opened again";
        EXPECT_EQ(textOf(p.detailDeliveryNoteEdit), "SH20261215043");
        clickBox("图片框EX_库存_入库单详情_关闭窗口");
        doubleClickAt(gridCell(p.receiptListGrid, 2, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 6; }, lookUpPromisedMs()))
            << "another receipt opened";
        EXPECT_EQ(textOf(p.detailDeliveryNoteEdit), "SH20261205042");
    }
    shot("picked-again");
}

INSTANTIATE_TEST_SUITE_P(EveryLookUp,
                         LostLookUp,
                         testing::Values(LostCase{"DrugDropped", "outpatient_6006", Loss::Dropped},
                                         LostCase{"DrugUnreadable", "outpatient_6006", Loss::Unreadable},
                                         LostCase{"ReceiptDropped", "outpatient_6009", Loss::Dropped},
                                         LostCase{"ReceiptUnreadable", "outpatient_6009", Loss::Unreadable}),
                         [](const testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

// With the clinic slow to send a drug, the form shows none of the drug shown before. A drug picked while the one picked
// before is still on its way waits for it (the clicks wait): the drug on its way fills the form when it comes, or is
// given up at its bound and told; then the clicks are served, and the drug picked last fills the form when its own
// reply comes, the one before it filling nothing more.
TEST_P(DrugAnswersInAnyOrder, APickedDrugShowsNothingOfTheLastOneUntilItsOwnReply)
{
    const bool newestFirst = GetParam().newestFirst;
    if (newestFirst) {
        RequestsInFlight::SetLookUpBound(kShortBound);
    }
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    editRow(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("黄芪"); }, lookUpPromisedMs()));
    clickBox("按钮EX_库存_药品_取消新增药品");
    ASSERT_FALSE(form().drugFormWindow.GetVisual());

    clinic->HoldReplies("outpatient_6006");
    editRow(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    for (const ExuiControl* box : contentBoxes()) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows the last drug's";
    }
    EXPECT_NE(textOf(form().drugIdLabel), "H0001");
    shot("form-while-the-drug-comes");

    // Another drug picked before the first one's reply (the form closed first, where it stands over the catalogue,
    // when it shows that drug): the clicks wait for that reply, and nothing more is asked for meanwhile.
    const size_t asked = clinic->Received("outpatient_6006").size();
    if (!newestFirst) {
        clickBox("按钮EX_库存_药品_取消新增药品");
    }
    editRow(3);
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6006").size(), asked) << "a second drug left while one was on its way";
    EXPECT_TRUE(form().drugStatusBox.GetVisual()) << "the drug on its way does not show that it is being read";
    EXPECT_EQ(textOf(form().drugIdLabel), "H0002") << "the click did not wait for the drug on its way";
    for (const ExuiControl* box : contentBoxes()) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows the last drug's";
    }
    EXPECT_TRUE(clinic->Received("outpatient_6007").empty());
    EXPECT_TRUE(clinic->Received("outpatient_6000").empty());
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    if (newestFirst) {
        // The first drug is given up at its bound: the form steps aside and says so. Then the click is served: the drug
        // picked last leaves on the connection made again, and its reply comes first and is typed into. The one picked
        // before comes after it, on a connection ended.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return RequestsInFlight::OnTheConnection().Connection() > connection && clinic->HeldCount() == 2; },
            lookUpPromisedMs()));
        EXPECT_NE(noticeHolding("没有读到"), "") << "the drug given up was not told";
        clinic->ReleaseNewestHeld();
        ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("甘草"); }, lookUpPromisedMs()));
        typeInto("编辑框EX_库存_新增药品_功效", "调和诸药");
        clinic->ReleaseHeld();
        allArrived();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(formHolds("甘草")) << "the reply for a drug no longer picked filled the form";
        EXPECT_EQ(textOf(form().drugIdLabel), "H0003");
        EXPECT_EQ(textOf(form().drugOriginEdit), "内蒙古");
        EXPECT_EQ(textOf(form().effectEdit), "调和诸药");
        shot("picked-last");
        return;
    }
    clinic->ReleaseOldestHeld();
    // The first drug's reply has come and the drug picked last has left in its turn; its reply is held.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return clinic->Received("outpatient_6006").size() == asked + 1 && clinic->HeldCount() == 1; },
        lookUpPromisedMs()));
    for (const ExuiControl* box : contentBoxes()) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows a drug no longer picked";
    }
    EXPECT_TRUE(form().drugSaveButton.GetDisabled());
    EXPECT_EQ(RequestsInFlight::OnTheConnection().Connection(), connection);

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("甘草"); }, lookUpPromisedMs()));
    EXPECT_EQ(textOf(form().drugIdLabel), "H0003");
    EXPECT_EQ(textOf(form().acronymEdit), "GC");
    typeInto("编辑框EX_库存_新增药品_功效", "调和诸药");
    EXPECT_EQ(textOf(form().effectEdit), "调和诸药");
}

INSTANTIATE_TEST_SUITE_P(EveryOrder,
                         DrugAnswersInAnyOrder,
                         testing::Values(AnswerOrder{"InOrder", false}, AnswerOrder{"NewestFirst", true}),
                         [](const testing::TestParamInfo<AnswerOrder>& info) { return std::string(info.param.name); });

// A receipt opened while the clinic is slow shows none of the receipt shown before and says that it is being read;
// a receipt opened while another is on its way waits for it, and the reply for the receipt no longer open fills
// nothing.
TEST_F(DrugReplies, AnOpenedReceiptShowsNothingOfTheLastOneUntilItsOwnReply)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    openReceiptList();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    doubleClickAt(gridCell(p.receiptListGrid, 3, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 5; }, lookUpPromisedMs()));
    ASSERT_EQ(textOf(p.detailDeliveryNoteEdit), "SH20261128041");
    clickBox("图片框EX_库存_入库单详情_关闭窗口");

    clinic->HoldReplies("outpatient_6009");
    doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    ASSERT_TRUE(p.receiptDetailWindow.GetVisual());
    // One row that says the receipt is being read, and none of the last receipt's lines.
    ASSERT_EQ(p.receiptDetailGrid.GetItemCount(), 2) << "the last receipt's lines show";
    EXPECT_EQ(cellText(p.receiptDetailGrid, 1, 0, 1), "正在读取入库单详情...");
    EXPECT_EQ(cellText(p.receiptDetailGrid, 1, 1), "");
    for (const ExuiControl* box : std::initializer_list<const ExuiControl*>{&p.detailSupplierCombo,
                                                                            &p.detailClerkCombo,
                                                                            &p.detailCheckerCombo,
                                                                            &p.detailRemarkEdit,
                                                                            &p.detailDeliveryNoteEdit}) {
        EXPECT_EQ(textOf(*box), "") << box->LayoutName().ToUtf8() << " shows the last receipt's";
    }
    shot("receipt-while-it-comes");

    clickBox("图片框EX_库存_入库单详情_关闭窗口");
    const size_t asked = clinic->Received("outpatient_6009").size();
    doubleClickAt(gridCell(p.receiptListGrid, 2, 1));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6009").size(), asked) << "a second receipt left while one was on its way";
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return clinic->Received("outpatient_6009").size() == asked + 1 && clinic->HeldCount() == 1; },
        lookUpPromisedMs()));
    EXPECT_EQ(cellText(p.receiptDetailGrid, 1, 0, 1), "正在读取入库单详情...")
        << "a receipt no longer open filled the view";
    EXPECT_EQ(textOf(p.detailDeliveryNoteEdit), "");

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() == 6; }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("党参"); }, lookUpPromisedMs()));
    EXPECT_EQ(textOf(form().drugCostEdit), "110.00");
    typeInto("编辑框EX_库存_新增药品_功效", "补中益气");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TextMember(clinicRecord("herbs", "name", "党参"), "effect") == "补中益气"; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !form().drugFormWindow.GetVisual() && !p.drugCatalogueGrid.GetDisabled()
                   && p.drugCatalogueGrid.GetItemCount() == 51;
        },
        lookUpPromisedMs()));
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
