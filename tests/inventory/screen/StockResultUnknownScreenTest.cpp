#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/Notification.h"
#include "core/RequestsInFlight.h"
#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

// What the stock keeper sees when the clinic may have stored a stock-in or a drug without the desk hearing so: the
// connection drops after the clinic acted, or its reply never comes. The desk says that the result is unknown, shows
// the list where the receipt or the drug would stand (again once the connection is back), keeps what was typed until
// that list shows what the clinic stored, then says so and lets the lines or the drug go, and sends nothing again
// without a new press. Clicks and keys only, on the real screen against the scripted clinic; the
// pictures are <size>-StockResultUnknown...-<state>.png.

namespace {

// The client's watchdog connects again every 5 s; a loaded machine may take a round more.
constexpr int kReconnectMs = 20000;

class StockResultUnknown : public InventoryScreen
{
};

} // namespace

// The clinic books the receipt and the connection drops before its reply: the person is told that nobody knows
// whether it was booked, and the receipt list shows it once the connection is back, which the page says; the lines,
// booked, leave the window, which opens again empty, and nothing is booked again.
TEST_F(StockResultUnknown, AConnectionDroppedAfterTheClinicBookedAStockInShowsTheReceiptList)
{
    enterLiquoriceReceipt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    const QPoint book = centreOf("按钮EX_库存_入库_确认入库");

    clinic->DropConnectionInsteadOfReply("outpatient_6004");
    Told told;
    answerWhenTold(told, "told-unknown");
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, "入库单列表");
    ASSERT_EQ(clinic->Received("outpatient_6004").size(), 1u);
    const std::string booked = TextMember(lastReceipt(), "id");
    ASSERT_EQ(TextMember(lastReceipt()["lines"][0], "name"), "甘草");

    // No window says the receipt was not booked; the list stands in its place, and shows the receipt once the
    // connection is back.
    EXPECT_FALSE(s.stockInWindow.GetVisual());
    EXPECT_FALSE(s.stockInResultBox.GetVisual() && s.stockInWindow.GetVisual());
    EXPECT_EQ(ExuiInspector::TextOf(s.stockInResultLabel).ToUtf8().find("重试"), std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected() && receiptListShows(5); }, kReconnectMs))
        << "the receipt list does not show the booked receipt";
    EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), booked);
    EXPECT_EQ(cellText(page().receiptListGrid, 1, 7), "20.00");
    shot("receipt-list");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u) << "the receipt went again without a press";

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !noticeHolding("先前结果未知的入库，诊所已经办理，入库单列表已刷新。").empty(); },
                        lookUpPromisedMs()))
        << "the page did not say what the list shows";

    // The window opens again empty and asks nothing: the lines were booked.
    Told asked;
    answerWhenTold(asked, "reopened-after-booked");
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    EXPECT_FALSE(QTest::qWaitFor([&] { return asked.answered; }, 1000)) << asked.text;
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 1);
    shot("lines-gone");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u);
}

// The clinic adds the drug and the connection drops: nothing says to save again; the catalogue, refreshed as it stood,
// shows the drug once searched for, which the page says, and the form, opened again, starts empty: the drug typed is
// the clinic's.
TEST_F(StockResultUnknown, AConnectionDroppedAfterTheClinicAddedADrugShowsTheCatalogue)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    DrugFormPart& form = p.drugForm;
    enterNewDrug();
    ASSERT_FALSE(HasFatalFailure());

    clinic->DropConnectionInsteadOfReply("outpatient_6000");
    Told told;
    answerWhenTold(told, "told-unknown-drug");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, "药品目录");
    ASSERT_FALSE(clinicRecord("herbs", "name", "紫苏叶").isNull());
    EXPECT_EQ(ExuiInspector::TextOf(form.drugStatusLabel).ToUtf8().find("重新保存"), std::string::npos);
    EXPECT_FALSE(form.drugStatusBox.GetVisual() && form.drugFormWindow.GetVisual());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->ServerConnected() && !p.drugCatalogueGrid.GetDisabled() && p.drugCatalogueGrid.GetVisual()
                   && p.drugCatalogueGrid.LockCount() == 0;
        },
        kReconnectMs))
        << "the catalogue was not given back";
    typeInto("编辑框EX_库存_药品_查询内容", "紫苏叶");
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.drugCatalogueGrid.GetItemCount() == 2 && !p.drugCatalogueGrid.GetDisabled()
                   && p.drugCatalogueGrid.GetVisual();
        },
        kReconnectMs))
        << "the catalogue does not show the added drug";
    EXPECT_EQ(cellText(p.drugCatalogueGrid, 1, InventoryPage::kNameColumn), "紫苏叶");
    shot("catalogue");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6000").size(), 1u);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !noticeHolding("先前结果未知的新增药品，诊所已经办理，药品目录已刷新。").empty(); },
        lookUpPromisedMs()))
        << "the page did not say what the list shows";

    // 新建药品 opens an empty form and asks nothing: the drug is in the catalogue.
    Told asked;
    answerWhenTold(asked, "reopened-after-added");
    clickBox("按钮EX_库存_药品_操作_建档");
    clickBox("按钮EX_库存_药品_新建药品");
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    EXPECT_FALSE(QTest::qWaitFor([&] { return asked.answered; }, 1000)) << asked.text;
    EXPECT_EQ(form.drugNameEdit.GetAttribute(EditBoxEx::kText).ToText(), Text());
    shot("form-empty");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6000").size(), 1u);
}

// The clinic books the receipt and keeps its reply: after the bound the person is told that the result is unknown,
// the receipt list shows the receipt, and 确认入库 takes a press again, for the next receipt.
TEST_F(StockResultUnknown, AReplyThatNeverComesIsToldAndTheBookButtonTakesPressesAgain)
{
    PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    enterLiquoriceReceipt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    const QPoint book = centreOf("按钮EX_库存_入库_确认入库");

    clinic->HoldReplies("outpatient_6004");
    // The receipt list asked again waits until the box has been read, so that it says first what is unknown.
    clinic->HoldReplies("outpatient_6008");
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    Told told;
    answerWhenTold(told, "told-no-reply");
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_TRUE(s.bookButton.GetDisabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, "入库单列表");
    EXPECT_NE(told.text.find("没有答复"), std::string::npos) << told.text;
    EXPECT_FALSE(s.bookButton.GetDisabled()) << "确认入库 stays shut";
    // The desk has ended the connection the booking's reply was held on and connected again: that reply never comes,
    // and the list asked on the new connection is answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RequestsInFlight::OnTheConnection().Connection() > connection; },
                                lookUpPromisedMs()))
        << "the desk did not connect again";
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiptListShows(5); }, lookUpPromisedMs()))
        << "the receipt list does not show the booked receipt";
    EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), TextMember(lastReceipt(), "id"));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u);

    // Opened again, the window holds none of the lines booked; the next receipt's line typed, one press books it.
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 1);
    addLine(QStringLiteral("甘草"), QStringLiteral("300"), QStringLiteral("40"));
    ASSERT_FALSE(HasFatalFailure());
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_6004").size() == 2; }, lookUpPromisedMs()));
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(ExuiInspector::TextOf(s.stockInResultLabel), Text("恭喜您，药品入库成功！"));
}

namespace {

struct SlowCase
{
    const char* name;
    Storing what;
    const char* type;
    // The button that sends it.
    const char* button;
};

class SlowClinic : public StockResultUnknown, public testing::WithParamInterface<SlowCase>
{
protected:
    // The clinic's reply has been taken in as usual.
    bool answered(Storing what)
    {
        InventoryPage& p = page();
        switch (what) {
        case Storing::StockIn:
            return p.stockIn.stockInResultBox.GetVisual()
                   && ExuiInspector::TextOf(p.stockIn.stockInResultLabel) == Text("恭喜您，药品入库成功！");
        case Storing::NewDrug:
            return p.drugForm.drugSuccessPicture.GetVisual()
                   && ExuiInspector::TextOf(p.drugForm.drugStatusLabel) == Text("恭喜您，药品添加成功！");
        case Storing::DrugChange:
            return !p.drugForm.drugFormWindow.GetVisual() && p.drugCatalogueGrid.GetItemCount() == 2
                   && !p.drugCatalogueGrid.GetDisabled();
        case Storing::DrugDeletion:
            return !p.drugDeleteBox.GetVisual() && p.drugCatalogueGrid.GetItemCount() == 1
                   && !p.drugCatalogueGrid.GetDisabled();
        }
        return false;
    }
};

} // namespace

// While the clinic keeps its reply back, three presses 0.7 s apart where the button is drawn send one request;
// the reply, once it comes, is taken as usual.
TEST_P(SlowClinic, ThreePressesWhileTheReplyIsHeldSendOneRequest)
{
    const SlowCase& c = GetParam();
    enter(c.what);
    ASSERT_FALSE(HasFatalFailure());
    const QPoint button = centreOf(c.button);
    clinic->HoldReplies(c.type);

    for (int press = 0; press < 3; ++press) {
        if (press > 0) {
            // The spacing is what is under test: a person who clicks again because nothing seems to happen.
            QTest::qWait(700);
        }
        clickAt(button);
    }
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
    EXPECT_EQ(clinic->HeldCount(), 1u);

    clinic->ReleaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered(c.what); }, lookUpPromisedMs()))
        << "the held reply was not taken";
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStoringPress,
    SlowClinic,
    testing::Values(SlowCase{"StockIn", Storing::StockIn, "outpatient_6004", "按钮EX_库存_入库_确认入库"},
                    SlowCase{"NewDrug", Storing::NewDrug, "outpatient_6000", "按钮EX_库存_药品_新增"},
                    SlowCase{"DrugChange", Storing::DrugChange, "outpatient_6007", "按钮EX_库存_药品_新增"},
                    SlowCase{"DrugDeletion", Storing::DrugDeletion, "outpatient_6005", "按钮EX_库存_药品_确认删除"}),
    [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });
