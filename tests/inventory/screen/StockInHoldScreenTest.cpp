#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The stock-in window while its booking is on its way, and its drug search while the clinic's answers come out of
// step with the typing, as a stock keeper works them on the real screen against the scripted clinic (clicks and keys
// only): a receipt being booked takes no line and no key, so that what the window shows is what was sent, and the
// search offers only the answer to the text in its box. The pictures are <size>-<suite>...-<state>.png.

namespace {

// Long enough for the keys a person tries before the box comes.
constexpr std::chrono::milliseconds kShortBound{3000};

enum class Outcome
{
    Answered,
    Unknown,
};

struct HoldCase
{
    const char* name;
    Outcome outcome;
};

class StockInHold : public InventoryScreen, public testing::WithParamInterface<HoldCase>
{
protected:
    // A person tries to add 黄芪 and to change the line's quantity while the booking is on its way.
    void tryToChangeTheReceipt()
    {
        StockInPart& s = page().stockIn;
        const size_t searches = clinic->Received("outpatient_6003").size();
        clickAt(onScreen("编辑框EX_库存_入库_入库搜索药品").center());
        ScreenKeys::Type(QStringLiteral("黄芪"));
        ScreenKeys::Press(Qt::Key_Return);
        clickAt(gridCell(s.stockInGrid, 1, StockInPart::kQuantity));
        ScreenKeys::Type(QStringLiteral("900"));
        ScreenKeys::Press(Qt::Key_Return);
        clickAt(onScreen("编辑框Ex_库存_入库_备注").center());
        ScreenKeys::Type(QStringLiteral("补货"));
        allArrived();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(clinic->Received("outpatient_6003").size(), searches) << "the search took typing";
        EXPECT_EQ(textOf(s.stockInSearchEdit), "");
        EXPECT_EQ(s.stockInGrid.GetItemCount(), 2) << "a line was added while the booking was on its way";
        EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kQuantity), "500");
        EXPECT_EQ(textOf(s.orderRemarkEdit), "");
        EXPECT_EQ(textOf(page().receiptSearchEdit), "") << "the keys went behind the window";
    }
};

class StockInSearchAnswer : public InventoryScreen
{
};

} // namespace

// 甘草 500 g booked while the clinic holds its reply: the window says the receipt is on its way and takes neither a
// new line nor a key. Answered, the window tells the booking over exactly the line sent; told unknown, the reopened
// window names exactly that line, and dropping it drops nothing that was not sent.
TEST_P(StockInHold, AReceiptBeingBookedTakesNoLineAndNoTyping)
{
    const Outcome outcome = GetParam().outcome;
    if (outcome == Outcome::Unknown) {
        PressGuard::SetReplyBound(kShortBound);
    }
    // Told unknown, the receipt list is searched for another receipt: it cannot show whether this one was booked, and
    // the booking stays in doubt.
    enterLiquoriceReceipt(outcome == Outcome::Unknown ? "R2026112801" : nullptr);
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    clinic->HoldReplies("outpatient_6004");
    Told told;
    if (outcome == Outcome::Unknown) {
        answerWhenTold(told, "told-unknown");
    }
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_NE(textOf(s.bookButton), "确认入库") << "nothing says the receipt is on its way";
    EXPECT_TRUE(s.bookButton.GetDisabled());
    shot("booking-on-its-way");
    if (outcome == Outcome::Answered) {
        tryToChangeTheReceipt();
        ASSERT_FALSE(HasFatalFailure());
        shot("typing-refused");
    } else {
        // Whatever the person manages before the bound: the box comes at it.
        const size_t searches = clinic->Received("outpatient_6003").size();
        clickAt(onScreen("编辑框EX_库存_入库_入库搜索药品").center());
        ScreenKeys::Type(QStringLiteral("黄芪"));
        ScreenKeys::Press(Qt::Key_Return);
        EXPECT_EQ(s.stockInGrid.GetItemCount(), 2) << "a line was added while the booking was on its way";
        EXPECT_EQ(clinic->Received("outpatient_6003").size(), searches) << "the search took typing";
    }
    ASSERT_EQ(TextMember(lastReceipt()["lines"][0], "name"), "甘草");
    ASSERT_EQ(lastReceipt()["lines"].size(), 1u);

    if (outcome == Outcome::Answered) {
        clinic->ReleaseHeld();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
        EXPECT_EQ(textOf(s.stockInResultLabel), "恭喜您，药品入库成功！");
        ASSERT_EQ(s.stockInGrid.GetItemCount(), 2) << "the success is told over other lines than those sent";
        EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
        EXPECT_EQ(textOf(s.bookButton), "确认入库");
        shot("booked");
        clickBox("按钮EX_库存_入库_入库成功");
        EXPECT_FALSE(s.stockInWindow.GetVisual());
        EXPECT_EQ(s.stockInGrid.GetItemCount(), 1);
        return;
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, "入库单列表");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected()
                   && receiptListShows(2);
        },
        lookUpPromisedMs()));
    clinic->ReleaseHeld();
    const Told asked = reopenStockIn("清空入库单");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(asked.title, "入库结果未知");
    EXPECT_NE(asked.text.find("甘草 500g"), std::string::npos) << asked.text;
    EXPECT_NE(asked.text.find("共 1 种"), std::string::npos) << asked.text;
    EXPECT_EQ(asked.text.find("黄芪"), std::string::npos) << asked.text;
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 1);
    EXPECT_EQ(textOf(s.bookButton), "确认入库");
    // The window takes lines again.
    addLine(QStringLiteral("当归"), QStringLiteral("200"), QStringLiteral("12.5"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 2);
    shot("reopened");
}

INSTANTIATE_TEST_SUITE_P(EveryOutcome,
                         StockInHold,
                         testing::Values(HoldCase{"Answered", Outcome::Answered},
                                         HoldCase{"Unknown", Outcome::Unknown}),
                         [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// "gc" typed (甘草's initials) while the clinic holds its answers: the search for "gc" waits for the answer to "g"
// (当归 first), which comes and offers nothing while the answer to "gc" is on its way: Enter and a double click add
// nothing; once the answer to "gc" comes, 甘草 is added.
TEST_F(StockInSearchAnswer, AnAnswerToAnEarlierTextIsNeverPicked)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;

    clinic->HoldReplies("outpatient_6003");
    const size_t asked = clinic->Received("outpatient_6003").size();
    clickBox("标签EX_库存_入库_提示搜索入库药品");
    ScreenKeys::Type(QStringLiteral("g"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    ScreenKeys::Type(QStringLiteral("c"));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6003").size(), asked + 1) << "\"gc\" left while \"g\" was on its way";
    clinic->ReleaseOldestHeld();
    // The answer to "g" has come, and the search for "gc" has left in its turn; its answer is held.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return clinic->Received("outpatient_6003").size() == asked + 2 && clinic->HeldCount() == 1; },
        lookUpPromisedMs()));
    for (int row = 1; row < s.stockInSearchGrid.GetItemCount(); ++row) {
        EXPECT_NE(cellText(s.stockInSearchGrid, row, 1), "当归") << "the answer to \"g\" is offered under \"gc\"";
    }
    // The list says the answer to "gc" is on its way.
    ASSERT_EQ(s.stockInSearchGrid.GetItemCount(), 2);
    EXPECT_EQ(cellText(s.stockInSearchGrid, 1, 0, 1), "正在搜索...");
    EXPECT_TRUE(drawnWhole(s.stockInSearchGrid));
    shot("earlier-answer-came");

    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 1) << "Enter took a drug from the answer to \"g\"";
    // Where the first result is drawn.
    const QRect list = onScreen("高级表格EX_库存_入库_搜索入库药品表");
    if (s.stockInSearchGrid.GetVisual()) {
        doubleClickAt(list.topLeft() + QPoint(120, 60));
    }
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 1) << "a double click took a drug from the answer to \"g\"";

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return s.SearchAnswered() && s.stockInSearchGrid.GetItemCount() == 2
                   && cellText(s.stockInSearchGrid, 1, 1) == "甘草";
        },
        lookUpPromisedMs()))
        << "the answer to \"gc\" is not shown";
    shot("answer-to-gc");
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
}
