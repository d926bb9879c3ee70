#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TabPanelEx.h"
#include "core/RequestsInFlight.h"
#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// A stock-in whose booking was told "操作结果未知" while the clinic booked it: at the bound the desk ends its
// connection and makes it again, so that the booking's reply can no longer come and nothing later is taken for it.
// The lines kept in the window never go silently into the next receipt: reopened, the window names them as the lines
// of the booking in doubt and lets the stock keeper keep or drop them; the next booking waits for its own answer and
// gets it, with no "unknown" of its own and no notice naming the first. Clicks and keys only, on the real screen
// against the scripted clinic; the pictures are <size>-...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kShortBound{1500};
constexpr const char* kKeep = "保留这些药品";
constexpr const char* kDrop = "清空入库单";
// A receipt of the sample clinic the list is searched for.
constexpr const char* kOtherReceipt = "R2026112801";

class StockInLateReply : public InventoryScreen
{
protected:
    // 甘草 500 g typed and booked while the clinic holds the reply past the bound; the box read and closed over
    // the receipt list, asked for on the connection made again. Searched for another receipt, the list cannot show
    // whether this one was booked: the booking stays in doubt.
    void bookIntoDoubt()
    {
        PressGuard::SetReplyBound(kShortBound);
        enterLiquoriceReceipt(kOtherReceipt);
        ASSERT_FALSE(HasFatalFailure());
        const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
        const size_t listsAsked = clinic->Received("outpatient_6008").size();
        clinic->HoldReplies("outpatient_6004");
        Told told;
        answerWhenTold(told, "box-over-receipts");
        clickBox("按钮EX_库存_入库_确认入库");
        ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
        expectUnknown(told, "入库单列表");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected()
                       && clinic->Received("outpatient_6008").size() > listsAsked && receiptListShows(2);
            },
            lookUpPromisedMs()))
            << "the receipt list was not asked for again on a connection made again";
        m_booked = TextMember(lastReceipt(), "id");
        EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), kOtherReceipt);
        EXPECT_FALSE(page().stockIn.stockInWindow.GetVisual());
        // The held reply went with the old connection: nothing brings it now, and the clinic answers at once again.
        clinic->ReleaseHeld();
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

struct DoubtCase
{
    const char* name;
    bool keep;
};

class StockInInDoubt : public StockInLateReply, public testing::WithParamInterface<DoubtCase>
{
};

} // namespace

// The lines of a booking in doubt come back named, the stock keeper's choice is what the next press books, and that
// press waits for its own answer, which is the only one it gets.
TEST_P(StockInInDoubt, TheKeptLinesAreNamedAndTheNextBookingGetsItsOwnAnswer)
{
    const bool keep = GetParam().keep;
    bookIntoDoubt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;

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
    // Nothing of the first booking reaches the window.
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(s.stockInResultBox.GetVisual()) << textOf(s.stockInResultLabel);
    EXPECT_FALSE(s.bookButton.GetDisabled());
    shot(keep ? "kept-lines" : "empty-window");

    if (!keep) {
        addLine(QStringLiteral("当归"), QStringLiteral("200"), QStringLiteral("12.5"));
        ASSERT_FALSE(HasFatalFailure());
    }
    clinic->HoldReplies("outpatient_6004");
    // The kept lines booked again while their first booking is in doubt: the desk asks first, and 确定 sends them.
    Told repeat;
    if (keep) {
        answerWhenTold(repeat, "asked-before-repeating", "确定");
    }
    Told unexpected;
    clickBox("按钮EX_库存_入库_确认入库");
    if (keep) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return repeat.answered; }, lookUpPromisedMs())) << "not asked first";
        EXPECT_EQ(repeat.title, "可能重复办理");
        EXPECT_NE(repeat.text.find("确定要再入库吗？"), std::string::npos) << repeat.text;
    }
    answerWhenTold(unexpected, "unexpected-box");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_TRUE(s.bookButton.GetDisabled());
    EXPECT_FALSE(s.stockInResultBox.GetVisual());
    shot("second-booking-waits");
    clinic->ReleaseHeld();
    ASSERT_TRUE(bookedAsToldInTheWindow());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 2u);
    EXPECT_EQ(receiptCount(), 5u);
    const Json::Value receipt = lastReceipt();
    ASSERT_EQ(receipt["lines"].size(), 1u);
    EXPECT_EQ(TextMember(receipt["lines"][0], "name"), keep ? std::string("甘草") : std::string("当归"));
    EXPECT_EQ(noticeHolding("先前结果未知"), "");
    // No "unknown" of its own comes at the bound either.
    EXPECT_FALSE(QTest::qWaitFor([&] { return unexpected.answered; }, 2 * static_cast<int>(kShortBound.count())))
        << unexpected.text;
    EXPECT_TRUE(s.stockInResultBox.GetVisual());
}

INSTANTIATE_TEST_SUITE_P(EveryReopening,
                         StockInInDoubt,
                         testing::Values(DoubtCase{"KeepsTheLines", true}, DoubtCase{"DropsTheLines", false}),
                         [](const testing::TestParamInfo<DoubtCase>& info) { return std::string(info.param.name); });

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
    // What the list refreshed where it stands shows of the entry the clinic stored: its rows, and the catalogue's
    // count of drugs (none for the receipts).
    int rows;
    const char* count;
};

class ListInDoubtInView : public InventoryScreen, public testing::WithParamInterface<ElsewhereCase>
{
};

} // namespace

// The stock keeper goes to another page while the request waits; when its result turns unknown, the box is read on
// the page the person went to, who is left there, and the list it names is asked again where it stands, unseen: back
// on the inventory page, the list shows what became of the entry, on the tab it stood on, nothing left held.
TEST_P(ListInDoubtInView, TheBoxIsReadWhereThePersonWentAndItsListIsRefreshedInPlace)
{
    const ElsewhereCase& c = GetParam();
    PressGuard::SetReplyBound(kShortBound);
    InventoryPage& p = page();
    enter(c.what);
    ASSERT_FALSE(HasFatalFailure());
    const char* listType = c.tab == 0 ? "outpatient_6001" : "outpatient_6008";
    const size_t asked = clinic->Received(listType).size();
    clinic->HoldReplies(c.type);
    clickBox(c.button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));

    Told told;
    answerWhenTold(told, "box-where-the-person-is");
    clickAt(ScreenKeys::BarItem(control("工具条EX_综合导航"), QStringLiteral("患者")));
    const int32_t elsewhere = window->CurrentPage();
    ASSERT_NE(elsewhere, p.Index());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, c.list);
    EXPECT_EQ(window->CurrentPage(), elsewhere) << "the person was moved off their page";
    const AdvancedGridEx& list = c.tab == 0 ? p.drugCatalogueGrid : p.receiptListGrid;
    // Asked again and answered while the person is away, the page's tab as it stood.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return clinic->Received(listType).size() > asked && list.GetItemCount() == c.rows && !list.GetDisabled()
                   && (c.count == nullptr || textOf(p.drugCountLabel) == c.count);
        },
        lookUpPromisedMs()))
        << list.GetItemCount() << " " << textOf(p.drugCountLabel);
    EXPECT_EQ(p.inventorySubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), c.tab);
    EXPECT_EQ(window->CurrentPage(), elsewhere);
    shot("still-elsewhere");

    clickAt(ScreenKeys::BarItem(control("工具条EX_综合导航"), QStringLiteral("库存")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == p.Index(); }, lookUpPromisedMs()));
    EXPECT_EQ(p.inventorySubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), c.tab);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list.GetVisual() && !list.GetDisabled() && list.GetItemCount() == c.rows; }, lookUpPromisedMs()));
    EXPECT_TRUE(drawnWhole(list));
    if (c.tab == 1) {
        EXPECT_EQ(cellText(p.receiptListGrid, 1, 1), TextMember(lastReceipt(), "id"));
    }
    shot("list-back-on-the-page");
}

INSTANTIATE_TEST_SUITE_P(
    EveryStoringPress,
    ListInDoubtInView,
    testing::Values(
        ElsewhereCase{
            "StockIn", Storing::StockIn, "outpatient_6004", "按钮EX_库存_入库_确认入库", 1, "入库单列表", 5, nullptr},
        ElsewhereCase{
            "NewDrug", Storing::NewDrug, "outpatient_6000", "按钮EX_库存_药品_新增", 0, "药品目录", 51, "共 51 个品种"},
        ElsewhereCase{"DrugDeletion",
                      Storing::DrugDeletion,
                      "outpatient_6005",
                      "按钮EX_库存_药品_确认删除",
                      0,
                      "药品目录",
                      1,
                      "共 0 个品种"}),
    [](const testing::TestParamInfo<ElsewhereCase>& info) { return std::string(info.param.name); });
