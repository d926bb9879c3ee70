#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "inventory/screen/InventoryScreenFixture.h"
#include "support/screen/NoticeCover.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

// Every list, search and receipt the stock keeper waits on ends, and shows its own answer, whatever the clinic loses
// and in whatever order it answers: a receipt opened, also while another loads, shows its own supplier, delivery note
// and lines; Enter in the stock-in search takes only an answer to the text in the box, and a search the clinic never
// answers says so in its list; a catalogue or receipt list whose answer is lost is given back to the person and shown
// as asked once the connection serves again. Clicks and keys only, on the real screen against the scripted clinic; the
// pictures are <size>-<suite>...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kShortBound{1500};
// Past the shortened bound, a connection made again (the watchdog looks every five seconds) and the list asked
// again on it, with room for a loaded machine.
constexpr int kAfterTheBoundMs = 20000;
constexpr const char* kNoAnswer = "没有收到诊所的答复，请重新输入";
// What a list says beside its rows when they may be out of date, and over its empty rows when it was not read.
constexpr const char* kOutOfDate = "列表可能不是最新的，请稍后再进入本页";
constexpr const char* kNotRead = "没有收到诊所的答复，没有读到这个列表，请稍后再选一次";

class ListAnswers : public InventoryScreen
{
protected:
    void SetUp() override
    {
        InventoryScreen::SetUp();
        RequestsInFlight::SetLookUpBound(kShortBound);
    }

    // The receipt detail window shows one receipt whole: its supplier, delivery note and `lines` lines, the first
    // of them `firstLine`.
    bool detailShows(const char* supplier, const char* deliveryNote, int lines, const char* firstLine) const
    {
        const InventoryPage& p = page();
        return p.receiptDetailWindow.GetVisual() && textOf(p.detailSupplierCombo) == supplier
               && textOf(p.detailDeliveryNoteEdit) == deliveryNote && p.receiptDetailGrid.GetItemCount() == lines + 1
               && cellText(p.receiptDetailGrid, 1, 1) == firstLine;
    }

    // The list is the person's again: enabled, drawn, without its loading picture and with no redraw held.
    static bool givenBack(const AdvancedGridEx& list, const PictureBoxEx& picture)
    {
        return !list.GetDisabled() && list.LockCount() == 0 && !picture.GetVisual();
    }

    // The catalogue or the receipt list: its grid, its loading picture, its search box and the text the tests search.
    struct SearchedList
    {
        AdvancedGridEx& grid;
        PictureBoxEx& picture;
        const char* searchBox;
        const char* searched;
    };
    // The inventory page open at the catalogue, or at the receipt list.
    void openList(bool catalogue)
    {
        openInventoryPage();
        ASSERT_FALSE(HasFatalFailure());
        if (!catalogue) {
            openReceiptList();
        }
    }
    SearchedList listOf(bool catalogue) const
    {
        InventoryPage& p = page();
        if (catalogue) {
            return {p.drugCatalogueGrid, p.drugListLoadingPicture, "编辑框EX_库存_药品_查询内容", "甘草"};
        }
        return {p.receiptListGrid, p.receiptListLoadingPicture, "编辑框EX_库存_入库_搜索内容", "R2026120502"};
    }
};

} // namespace

// R2026120502 opened while R2026121503's detail is on its way: closing the first and opening the second wait for the
// first receipt, and are served once it has come; the second receipt's detail then shows its own supplier, delivery
// note and lines, never the first's, and the first opened again shows its own.
TEST_F(ListAnswers, AReceiptOpenedWhileAnotherLoadsShowsItsOwnDetail)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    openReceiptList();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    ASSERT_EQ(cellText(p.receiptListGrid, 1, 1), "R2026121503");
    ASSERT_EQ(cellText(p.receiptListGrid, 2, 1), "R2026120502");

    const size_t asked = clinic->Received("outpatient_6009").size();
    clinic->HoldReplies("outpatient_6009");
    doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
    ASSERT_TRUE(p.receiptDetailWindow.GetVisual());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    clickBox("图片框EX_库存_入库单详情_关闭窗口");
    doubleClickAt(gridCell(p.receiptListGrid, 2, 1));
    EXPECT_EQ(clinic->Received("outpatient_6009").size(), asked + 1) << "the second receipt did not wait for the first";
    shot("second-receipt-waits");
    clinic->ReleaseHeld();
    // Never the first receipt's once the second has been asked for.
    bool showedFirst = false;
    const bool second = QTest::qWaitFor(
        [&] {
            if (clinic->Received("outpatient_6009").size() < asked + 2) {
                return false;
            }
            showedFirst = showedFirst || textOf(p.detailDeliveryNoteEdit) == "SH20261215043";
            return detailShows("杭州华东中药饮片有限公司", "SH20261205042", 5, "白术");
        },
        kAfterTheBoundMs);
    EXPECT_FALSE(showedFirst) << "R2026120502 showed R2026121503's delivery note";
    ASSERT_TRUE(second) << "R2026120502 shows " << textOf(p.detailSupplierCombo) << " "
                        << textOf(p.detailDeliveryNoteEdit);
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(detailShows("杭州华东中药饮片有限公司", "SH20261205042", 5, "白术"));
    EXPECT_EQ(textOf(p.detailClerkCombo), "陈立新");
    shot("second-receipt");

    clickBox("图片框EX_库存_入库单详情_关闭窗口");
    doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return detailShows("四川新荷花中药饮片股份有限公司", "SH20261215043", 3, "川芎"); }, kAfterTheBoundMs))
        << "R2026121503 shows " << textOf(p.detailSupplierCombo) << " " << textOf(p.detailDeliveryNoteEdit);
    shot("first-receipt");
}

// 当归 taken by "dg"; then "gc" typed while the clinic answers "g" after "gc": Enter takes nothing before the
// answer to "gc" has come, and then 甘草, never 当归.
TEST_F(ListAnswers, EnterInTheStockInSearchNeverTakesAnAnswerToAnotherText)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    addLine(QStringLiteral("dg"), QStringLiteral("200"), QStringLiteral("12.5"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    ASSERT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "当归");

    clinic->SwapNextTwoReplies("outpatient_6003");
    clickBox(s.stockInSearchHint.GetVisual() ? "标签EX_库存_入库_提示搜索入库药品" : "编辑框EX_库存_入库_入库搜索药品");
    ScreenKeys::Type(QStringLiteral("gc"));
    ASSERT_EQ(textOf(s.stockInSearchEdit), "gc");
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 2) << "Enter took a line before the answer to gc came";
    // While it waits (behind the search for "g", which is not answered) the list says so, drawn over the lines.
    EXPECT_TRUE(s.stockInSearchGrid.GetVisual());
    EXPECT_EQ(cellText(s.stockInSearchGrid, 1, 0, 1), "正在搜索...");
    EXPECT_EQ(s.stockInSearchGrid.LockCount(), 0);
    shot("gc-waits");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, kAfterTheBoundMs));
    EXPECT_EQ(cellText(s.stockInSearchGrid, 1, 1), "甘草");
    shot("gc-answered");
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 3);
    EXPECT_EQ(cellText(s.stockInGrid, 2, StockInPart::kName), "甘草");
    // The answer to "g", whenever it comes, adds nothing and offers nothing.
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    for (int row = 2; row < s.stockInGrid.GetItemCount(); ++row) {
        EXPECT_NE(cellText(s.stockInGrid, row, StockInPart::kName), "当归") << "row " << row;
    }
}

// A search the clinic never answers says so in its list, offers nothing to Enter, and the next character typed
// searches again.
TEST_F(ListAnswers, AStockInSearchWithNoAnswerSaysSoInItsList)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    clinic->DropOneReply("outpatient_6003");
    clickBox("标签EX_库存_入库_提示搜索入库药品");
    ScreenKeys::Type(QStringLiteral("g"));
    ASSERT_TRUE(s.stockInSearchGrid.GetVisual());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.stockInSearchGrid.GetItemCount() == 2 && cellText(s.stockInSearchGrid, 1, 0, 1) == kNoAnswer; },
        kAfterTheBoundMs))
        << "the list of a search with no answer reads " << cellText(s.stockInSearchGrid, 1, 1);
    EXPECT_EQ(s.stockInSearchGrid.LockCount(), 0);
    EXPECT_TRUE(drawnWhole(s.stockInSearchGrid));
    shot("no-answer");
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(s.stockInGrid.GetItemCount(), 1) << "Enter took a line from a search with no answer";

    ScreenKeys::Type(QStringLiteral("c"));
    ASSERT_EQ(textOf(s.stockInSearchEdit), "gc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, kAfterTheBoundMs));
    EXPECT_EQ(cellText(s.stockInSearchGrid, 1, 1), "甘草");
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
}

namespace {

enum class Loss
{
    // The clinic answers, and the answer never arrives; the connection stays.
    ReplyDropped,
    // The connection closes as the request leaves.
    ConnectionClosed,
};

struct LostListCase
{
    const char* name;
    const char* type;
    Loss loss;
};

class LostList : public ListAnswers, public testing::WithParamInterface<LostListCase>
{
};

} // namespace

// A search of the catalogue or the receipts whose answer is lost: the list is given back (enabled, drawn again,
// without its loading picture), shows what was searched once the connection serves again, and a click acts on the
// row drawn.
TEST_P(LostList, IsGivenBackAndShowsWhatWasSearched)
{
    const LostListCase& c = GetParam();
    const bool catalogue = std::string(c.type) == "outpatient_6001";
    openList(catalogue);
    ASSERT_FALSE(HasFatalFailure());
    const SearchedList searched = listOf(catalogue);
    AdvancedGridEx& list = searched.grid;
    PictureBoxEx& picture = searched.picture;
    if (c.loss == Loss::ReplyDropped) {
        clinic->DropOneReply(c.type);
    } else {
        clinic->DropConnectionInsteadOfReply(c.type);
    }
    typeInto(searched.searchBox, searched.searched);
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_TRUE(list.GetDisabled());
    EXPECT_TRUE(picture.GetVisual());
    shot("searching");

    ASSERT_TRUE(QTest::qWaitFor([&] { return givenBack(list, picture) && list.GetItemCount() == 2; }, kAfterTheBoundMs))
        << "disabled " << list.GetDisabled() << ", locks " << list.LockCount() << ", loading picture "
        << picture.GetVisual() << ", rows " << list.GetItemCount();
    EXPECT_TRUE(window->ServerConnected());
    EXPECT_TRUE(eventually([&] { return drawnWhole(list); }));
    shot("given-back");
    if (catalogue) {
        EXPECT_EQ(cellText(list, 1, InventoryPage::kNameColumn), "甘草");
        // A header click is taken again.
        const size_t asked = clinic->Received(c.type).size();
        clickDrawn(gridElement(list, 0, InventoryPage::kNameColumn, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(c.type).size() > asked && givenBack(list, picture); },
                                    lookUpPromisedMs()));
        EXPECT_EQ(TextMember(clinic->Received(c.type).back(), "sort_name"), "药品名");
        EXPECT_EQ(cellText(list, 1, InventoryPage::kNameColumn), "甘草");
        editRow(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("甘草"); }, lookUpPromisedMs()))
            << "the row drawn is not the row opened";
    } else {
        EXPECT_EQ(cellText(list, 1, 1), "R2026120502");
        doubleClickAt(gridCell(list, 1, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return detailShows("杭州华东中药饮片有限公司", "SH20261205042", 5, "白术"); },
                                    lookUpPromisedMs()))
            << "the row drawn is not the receipt opened";
    }
}

// The catalogue asked again as it stands (Enter in its empty search box) and answered neither when it is asked nor
// when it is asked again: its rows stay, those a click acts on, and the notice that they may be out of date lies clear
// of every header, row and box the person reads, and stays until the list is answered again.
TEST_F(ListAnswers, TheOutOfDateNoticeStaysUntilTheListIsAnsweredAndCoversNoRow)
{
    openList(true);
    ASSERT_FALSE(HasFatalFailure());
    const SearchedList searched = listOf(true);
    AdvancedGridEx& list = searched.grid;
    InventoryPage& p = page();
    const int rows = list.GetItemCount();
    clinic->HoldReplies("outpatient_6001");
    clickBox(p.drugSearchHint.GetVisual() ? "标签EX_库存_提示药品搜索" : searched.searchBox);
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticeHolding(kOutOfDate).empty(); }, 2 * kAfterTheBoundMs))
        << "the page never said its list may be out of date";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(kOutOfDate).isEmpty(); }, lookUpPromisedMs()));
    EXPECT_EQ(NoticeCover::Covered(kOutOfDate), "") << "the notice covers what a person reads";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(kOutOfDate))) << "the notice is not where a person sees it";
    EXPECT_EQ(list.GetItemCount(), rows);
    EXPECT_EQ(textOf(p.drugCountLabel), "共 50 个品种");
    EXPECT_TRUE(noticeHolding(kNotRead).empty());
    shot("out-of-date");

    // The rows are still those of the earlier answer: the words stay.
    EXPECT_FALSE(QTest::qWaitFor([&] { return noticeHolding(kOutOfDate).empty(); }, 15000))
        << "the notice went while the list was still out of date";
    EXPECT_EQ(list.GetItemCount(), rows);
    shot("out-of-date-15s-later");

    // Answered again, the list is what the clinic holds now, and the notice goes.
    clinic->ReleaseHeld();
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    typeInto(searched.searchBox, searched.searched);
    ScreenKeys::Press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return noticeHolding(kOutOfDate).empty() && givenBack(list, searched.picture) && list.GetItemCount() == 2;
        },
        kAfterTheBoundMs))
        << "rows " << list.GetItemCount();
    EXPECT_EQ(cellText(list, 1, InventoryPage::kNameColumn), "甘草");
    shot("answered-again");
}

INSTANTIATE_TEST_SUITE_P(
    EveryList,
    LostList,
    testing::Values(LostListCase{"CatalogueReplyDropped", "outpatient_6001", Loss::ReplyDropped},
                    LostListCase{"CatalogueConnectionClosed", "outpatient_6001", Loss::ConnectionClosed},
                    LostListCase{"ReceiptsReplyDropped", "outpatient_6008", Loss::ReplyDropped},
                    LostListCase{"ReceiptsConnectionClosed", "outpatient_6008", Loss::ConnectionClosed}),
    [](const testing::TestParamInfo<LostListCase>& info) { return std::string(info.param.name); });

namespace {

struct UnansweredListCase
{
    const char* name;
    const char* type;
    // Clicks the list's filter, or types its search and Enter.
    bool filter;
};

class ListNeverAnswered : public ListAnswers, public testing::WithParamInterface<UnansweredListCase>
{
};

} // namespace

// The catalogue's 中成药 filter clicked, or a receipt searched, and answered neither when it is asked nor when it is
// asked again on the connection made again: at no moment does the list show the rows of the search before, nor the
// catalogue their count; it is given back empty and says, over its empty rows and clear of every header and box, that
// it was not read. The filter stays in the search box, and the answers held, let go, change nothing.
TEST_P(ListNeverAnswered, IsGivenBackEmptyAndSaysItWasNotRead)
{
    const UnansweredListCase& c = GetParam();
    const bool catalogue = std::string(c.type) == "outpatient_6001";
    openList(catalogue);
    ASSERT_FALSE(HasFatalFailure());
    const SearchedList searched = listOf(catalogue);
    AdvancedGridEx& list = searched.grid;
    PictureBoxEx& picture = searched.picture;
    InventoryPage& p = page();
    ASSERT_GT(list.GetItemCount(), 2);
    const size_t asked = clinic->Received(c.type).size();
    clinic->HoldReplies(c.type);
    const char* picked = searched.searched;
    if (c.filter) {
        picked = "中成药";
        clickBox("按钮EX_库存_药品_定式查询_中成药");
    } else {
        typeInto(searched.searchBox, searched.searched);
        ScreenKeys::Press(Qt::Key_Return);
    }
    ASSERT_TRUE(list.GetDisabled());
    shot("picked");

    int rowsShown = 0;
    std::string countShown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rowsShown = std::max(rowsShown, list.GetItemCount() - 1);
            if (catalogue && !textOf(p.drugCountLabel).empty()) {
                countShown = textOf(p.drugCountLabel);
            }
            return !noticeHolding(kNotRead).empty();
        },
        2 * kAfterTheBoundMs))
        << "the list never said it was not read";
    EXPECT_EQ(rowsShown, 0) << "rows of the search before showed under " << picked;
    EXPECT_EQ(countShown, "") << "the count of the search before showed under " << picked;
    EXPECT_EQ(noticeHolding(kNotRead), kNotRead);
    EXPECT_TRUE(noticeHolding(kOutOfDate).empty());
    EXPECT_EQ(clinic->Received(c.type).size(), asked + 2) << "the list was not asked again once";
    EXPECT_TRUE(givenBack(list, picture));
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(textOf(control(searched.searchBox)), picked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(kNotRead).isEmpty(); }, lookUpPromisedMs()));
    EXPECT_EQ(NoticeCover::Covered(kNotRead), "") << "the words cover what a person reads";
    const QWidget* grid = GridInspector::MouseTarget(list);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(QRect(grid->mapToGlobal(QPoint(0, 0)), grid->size()).contains(NoticeCover::Drawn(kNotRead)))
        << "the words are not over the list";
    shot("not-read");
    // The answers held go to connections that have ended: nothing of them reaches the list.
    clinic->ReleaseHeld();
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(noticeHolding(kNotRead), kNotRead);
}

INSTANTIATE_TEST_SUITE_P(EveryList,
                         ListNeverAnswered,
                         testing::Values(UnansweredListCase{"CatalogueFilter", "outpatient_6001", true},
                                         UnansweredListCase{"ReceiptsSearch", "outpatient_6008", false}),
                         [](const testing::TestParamInfo<UnansweredListCase>& info) {
                             return std::string(info.param.name);
                         });
