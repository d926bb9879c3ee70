#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TabPanelEx.h"
#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// A stock-in whose booking was told "操作结果未知" while the clinic booked it, its reply coming late: the lines
// kept in the window never go silently into the next receipt. Reopened, the window names them as the lines of
// the booking in doubt and lets the stock keeper keep or drop them (or starts empty once the late reply has said
// they are booked); the late reply shows nothing in the window and refreshes the receipt list; a second booking
// sent meanwhile keeps its button shut until its own reply. Clicks and keys only, on the real screen against
// the scripted clinic; the pictures are <size>-...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kShortBound{1500};
constexpr const char* kKeep = "保留这些药品";
constexpr const char* kDrop = "清空入库单";

class StockInLateReply : public InventoryScreen
{
protected:
    // 甘草 500 g typed and booked while the clinic holds the reply past the bound; the box read and closed over
    // the receipt list, which shows the receipt the clinic booked.
    void bookIntoDoubt()
    {
        PressGuard::SetReplyBound(kShortBound);
        enterLiquoriceReceipt();
        ASSERT_FALSE(HasFatalFailure());
        clinic->HoldReplies("outpatient_6004");
        Told told;
        answerWhenTold(told, "box-over-receipts");
        clickBox("按钮EX_库存_入库_确认入库");
        ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, 10000)) << "nobody was told";
        expectUnknown(told, "入库单列表");
        ASSERT_EQ(clinic->HeldCount(), 1u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiptListShows(5); }, 5000))
            << "the receipt list does not show the booked receipt";
        m_booked = TextMember(lastReceipt(), "id");
        EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), m_booked);
        EXPECT_FALSE(page().stockIn.stockInWindow.GetVisual());
    }

    // The held reply goes, late; true once it has refreshed the receipt list.
    bool lateReplyRefreshesTheList(bool oldestOnly)
    {
        const size_t asked = clinic->Received("outpatient_6008").size();
        if (oldestOnly) {
            clinic->ReleaseOldestHeld();
        } else {
            clinic->ReleaseHeld();
        }
        // The list shows every receipt the clinic holds: three before the test, and what it booked since.
        return QTest::qWaitFor(
            [&] {
                return clinic->Received("outpatient_6008").size() > asked
                       && receiptListShows(1 + static_cast<int>(receiptCount()));
            },
            5000);
    }

    bool bookedAsToldInTheWindow()
    {
        const StockInPart& s = page().stockIn;
        return QTest::qWaitFor(
            [&] { return s.stockInResultBox.GetVisual() && textOf(s.stockInResultLabel) == "恭喜您，药品入库成功！"; },
            5000);
    }

    std::string m_booked;
};

enum class Reopening
{
    KeepsTheLines,
    DropsTheLines,
    AfterTheLateReply,
};

struct DoubtCase
{
    const char* name;
    Reopening reopening;
};

class StockInInDoubt : public StockInLateReply, public testing::WithParamInterface<DoubtCase>
{
};

} // namespace

// The lines of a booking in doubt come back named, the stock keeper's choice is what the next press books, and the
// late reply, whenever it comes, shows nothing in the window.
TEST_P(StockInInDoubt, TheKeptLinesAreNamedAndOnePressBooksOnlyWhatWasChosen)
{
    const Reopening reopening = GetParam().reopening;
    bookIntoDoubt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;

    if (reopening == Reopening::AfterTheLateReply) {
        // Booked, the reply says so and the list shows the receipt: the next receipt starts empty.
        ASSERT_TRUE(lateReplyRefreshesTheList(false)) << "the late reply did not refresh the receipt list";
        EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), m_booked);
        // A box here would ask about lines the clinic has booked: it is answered so that the test goes on.
        Told asked;
        answerWhenTold(asked, "unexpected-box", kKeep);
        clickBox("按钮EX_库存_入库_操作_采购入库");
        ASSERT_TRUE(s.stockInWindow.GetVisual());
        EXPECT_FALSE(asked.answered) << asked.text;
        EXPECT_EQ(s.stockInGrid.GetItemCount(), 1) << "the booked lines are back in the window";
        EXPECT_FALSE(s.stockInResultBox.GetVisual());
        shot("reopened-empty");
    } else {
        const bool keep = reopening == Reopening::KeepsTheLines;
        const Told asked = reopenStockIn(keep ? kKeep : kDrop);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(asked.title, "入库结果未知");
        EXPECT_NE(asked.text.find("甘草"), std::string::npos) << asked.text;
        EXPECT_NE(asked.text.find("500"), std::string::npos) << asked.text;
        EXPECT_NE(asked.text.find("入库单列表"), std::string::npos) << asked.text;
        ASSERT_TRUE(s.stockInWindow.GetVisual());
        ASSERT_EQ(s.stockInGrid.GetItemCount(), keep ? 2 : 1);
        if (keep) {
            EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
            EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kQuantity), "500");
        }

        // The late reply comes while the window is open: it shows nothing there.
        ASSERT_TRUE(lateReplyRefreshesTheList(false)) << "the late reply did not refresh the receipt list";
        EXPECT_FALSE(s.stockInResultBox.GetVisual()) << textOf(s.stockInResultLabel);
        EXPECT_TRUE(s.stockInWindow.GetVisual());
        EXPECT_EQ(s.stockInGrid.GetItemCount(), keep ? 2 : 1);
        EXPECT_FALSE(s.bookButton.GetDisabled());
        shot(keep ? "late-reply-over-kept-lines" : "late-reply-over-empty-window");
    }

    if (reopening != Reopening::KeepsTheLines) {
        addLine(QStringLiteral("当归"), QStringLiteral("200"), QStringLiteral("12.5"));
        ASSERT_FALSE(HasFatalFailure());
    }
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(bookedAsToldInTheWindow());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 2u);
    EXPECT_EQ(receiptCount(), 5u);
    const Json::Value receipt = lastReceipt();
    ASSERT_EQ(receipt["lines"].size(), 1u);
    EXPECT_EQ(TextMember(receipt["lines"][0], "name"),
              reopening == Reopening::KeepsTheLines ? std::string("甘草") : std::string("当归"));
}

INSTANTIATE_TEST_SUITE_P(EveryReopening,
                         StockInInDoubt,
                         testing::Values(DoubtCase{"KeepsTheLines", Reopening::KeepsTheLines},
                                         DoubtCase{"DropsTheLines", Reopening::DropsTheLines},
                                         DoubtCase{"AfterTheLateReply", Reopening::AfterTheLateReply}),
                         [](const testing::TestParamInfo<DoubtCase>& info) { return std::string(info.param.name); });

// The lines kept and booked again while the first booking's reply is still held: that reply, late, comes first;
// the second booking's button stays shut, and only its own reply, after, says it was booked.
TEST_F(StockInLateReply, ASecondBookingWaitsForItsOwnReplyWhenTheFirstsLateReplyComesFirst)
{
    bookIntoDoubt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    reopenStockIn(kKeep);
    ASSERT_FALSE(HasFatalFailure());

    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 2; }, 5000));
    EXPECT_TRUE(s.bookButton.GetDisabled());

    ASSERT_TRUE(lateReplyRefreshesTheList(true)) << "the late reply did not refresh the receipt list";
    EXPECT_TRUE(s.bookButton.GetDisabled()) << "the first booking's late reply opened the second's button";
    EXPECT_FALSE(s.stockInResultBox.GetVisual()) << textOf(s.stockInResultLabel);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 2);
    shot("second-booking-waits");

    clinic->ReleaseHeld();
    ASSERT_TRUE(bookedAsToldInTheWindow());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 2u);
}

namespace {

struct ElsewhereCase
{
    const char* name;
    Storing what;
    const char* type;
    const char* button;
    // The inventory tab the list stands on: 0 the catalogue, 1 the receipts.
    int tab;
    const char* list;
};

class ListInDoubtInView : public InventoryScreen, public testing::WithParamInterface<ElsewhereCase>
{
};

} // namespace

// The stock keeper goes to another page while the request waits; when its result turns unknown, the inventory page
// comes to the front on the list the box names, so that the box is read over that list.
TEST_P(ListInDoubtInView, TheBoxIsReadOverItsListAfterThePersonLeftThePage)
{
    const ElsewhereCase& c = GetParam();
    PressGuard::SetReplyBound(kShortBound);
    InventoryPage& p = page();
    enter(c.what);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies(c.type);
    clickBox(c.button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, 5000));

    Told told;
    answerWhenTold(told, "box-over-list");
    clickAt(ScreenKeys::BarItem(control("工具条EX_综合导航"), QStringLiteral("患者")));
    ASSERT_NE(window->CurrentPage(), p.Index());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, 10000)) << "nobody was told";
    expectUnknown(told, c.list);
    EXPECT_EQ(window->CurrentPage(), p.Index());
    EXPECT_EQ(p.inventorySubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), c.tab);
    const AdvancedGridEx& list = c.tab == 0 ? p.drugCatalogueGrid : p.receiptListGrid;
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.GetVisual() && !list.GetDisabled(); }, 5000));
    EXPECT_TRUE(drawnWhole(list));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStoringPress,
    ListInDoubtInView,
    testing::Values(
        ElsewhereCase{"StockIn", Storing::StockIn, "outpatient_6004", "按钮EX_库存_入库_确认入库", 1, "入库单列表"},
        ElsewhereCase{"NewDrug", Storing::NewDrug, "outpatient_6000", "按钮EX_库存_药品_新增", 0, "药品目录"},
        ElsewhereCase{
            "DrugDeletion", Storing::DrugDeletion, "outpatient_6005", "按钮EX_库存_药品_确认删除", 0, "药品目录"}),
    [](const testing::TestParamInfo<ElsewhereCase>& info) { return std::string(info.param.name); });
