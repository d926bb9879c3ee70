#include "common/exui/GridInspector.h"
#include "inventory/InventoryPage.h"
#include "inventory/screen/InventoryScreenFixture.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Herbs entered into a receipt as a stock keeper types who does not wait for the screen: the initials, Enter, the
// quantity, Enter, the price, Enter, whatever the clinic's answers take. An Enter before the answer to the letters in
// the search box takes that answer's first drug when it comes, and the quantity and price typed after it go to that
// drug's line, as 确认入库 books it. Pictures: <size>-StockInTypeAhead-*.png.

namespace {

struct Line
{
    std::string name;
    std::string quantity;
    std::string price;
    bool operator==(const Line& other) const
    {
        return name == other.name && quantity == other.quantity && price == other.price;
    }
};

std::string printed(const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& line : lines) {
        text += line.name + " " + line.quantity + " " + line.price + "; ";
    }
    return text;
}

class StockInTypeAhead : public InventoryScreen, public testing::WithParamInterface<int>
{
protected:
    // The receipt's lines as the window shows them, below the header row.
    std::vector<Line> shownLines() const
    {
        const AdvancedGridEx& grid = page().stockIn.stockInGrid;
        std::vector<Line> lines;
        for (int row = 1; row < GridInspector::RowCount(grid); ++row) {
            lines.push_back({GridInspector::ElementText(grid, row, StockInPart::kName, 0).ToUtf8(),
                             GridInspector::ElementText(grid, row, StockInPart::kQuantity, 0).ToUtf8(),
                             GridInspector::ElementText(grid, row, StockInPart::kPurchasePrice, 0).ToUtf8()});
        }
        return lines;
    }

    // The lines of a booking as the clinic received them: the price per gram.
    static std::vector<Line> bookedLines(const Json::Value& booking)
    {
        std::vector<Line> lines;
        const Text data = Text::FromUtf8(TextMember(booking, "data"));
        bool header = true;
        for (const Text& row : data.Split(Text("\r\n"))) {
            const std::optional<Json::Value> line = ParseJsonObject(row.ToUtf8());
            if (!line || std::exchange(header, false)) {
                continue;
            }
            lines.push_back(
                {TextMember(*line, "name"), TextMember(*line, "inbound_qty"), TextMember(*line, "inbound_unit_price")});
        }
        return lines;
    }
};

TEST_P(StockInTypeAhead, EachDrugIsTakenWithItsOwnQuantityAndPrice)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    clickBox(s.stockInSearchHint.GetVisual() ? "标签EX_库存_入库_提示搜索入库药品" : "编辑框EX_库存_入库_入库搜索药品");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInSearchEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));

    clinic->DelayReplies(std::chrono::milliseconds(GetParam()));
    typeAtAPersonsPace("GC\n1000\n12\nDG\n200\n30\n");
    const std::vector<Line> typed{{"甘草", "1000", "12"}, {"当归", "200", "30"}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownLines() == typed; }, lookUpPromisedMs())) << printed(shownLines());
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.stockInSearchEdit.Widget()->hasFocus(); }, lookUpPromisedMs()))
        << "the keys did not come back to the search box";
    EXPECT_TRUE(s.stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText().IsEmpty())
        << s.stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText().ToUtf8();
    EXPECT_EQ(s.receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("入库单总金额：18.00 元"));
    shot("typed-ahead");

    clinic->DelayReplies(std::chrono::milliseconds(0));
    const size_t bookings = clinic->Received("outpatient_6004").size();
    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_6004").size() == bookings + 1; },
                                lookUpPromisedMs()));
    const std::vector<Line> booked = bookedLines(clinic->Received("outpatient_6004").back());
    const std::vector<Line> perGram{{"甘草", "1000", "0.01200"}, {"当归", "200", "0.03000"}};
    EXPECT_EQ(booked, perGram) << printed(booked);
}

// The window closed while a search typed in it waits for its turn (every reply 2 s late): the text waiting is never
// sent, and the answer on its way fills nothing; opened again, the window shows its lines, and typing asks again.
TEST_F(StockInTypeAhead, ASearchOfTheWindowClosedIsNeverSent)
{
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    clickBox(s.stockInSearchHint.GetVisual() ? "标签EX_库存_入库_提示搜索入库药品" : "编辑框EX_库存_入库_入库搜索药品");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInSearchEdit.Widget()->hasFocus(); }, 3000));
    constexpr int kLateMs = 2000;
    clinic->DelayReplies(std::chrono::milliseconds(kLateMs));
    const size_t asked = clinic->Received("outpatient_6003").size();
    typeKeys("G");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_6003").size() == asked + 1; }, 3000));
    typeKeys("C");
    clickBox("按钮EX_库存_入库_关闭窗口");
    ASSERT_FALSE(s.stockInWindow.GetVisual());
    // The first answer, then the second text's would have come.
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_6003").size() > asked + 1; }, 2 * kLateMs + 2500))
        << "the text typed in the window closed was sent";
    EXPECT_FALSE(s.stockInWindow.GetVisual());

    clinic->DelayReplies(std::chrono::milliseconds(0));
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    EXPECT_TRUE(s.stockInGrid.GetVisual());
    EXPECT_FALSE(s.stockInSearchGrid.GetVisual());
    shot("opened-again");
    clickBox("编辑框EX_库存_入库_入库搜索药品");
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_Backspace);
    typeKeys("C");
    AdvancedGridEx& list = s.stockInSearchGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) > 1
                   && GridInspector::ElementText(list, 1, 1, 0) == Text("甘草");
        },
        5000));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownLines().empty() && shownLines().front().name == "甘草"; }, 3000));
}

std::string delayName(const testing::TestParamInfo<int>& info)
{
    return "Replies" + std::to_string(info.param) + "msLate";
}

INSTANTIATE_TEST_SUITE_P(Delays, StockInTypeAhead, testing::Values(0, 300, 1000), delayName);

} // namespace
