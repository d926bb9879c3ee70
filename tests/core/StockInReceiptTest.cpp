/*
 * Checks the arithmetic and texts of a stock-in receipt: repricing a line after an edit, adding up
 * lines, and building the text that is sent. Repricing cases run as a parameterised test that
 * gives the old cells, the edited cell and the typed text, then compares sale price, amount and
 * stock. The totals tests cover empty and refused entries, and the last tests feed cell and total
 * texts to BuildReceiptText and parse what it returns. Quantities are in grams and purchase prices
 * per kilogram, so amounts and unit prices involve a division by 1000.
 */
#include "core/StockInReceipt.h"

#include "common/JsonObject.h"
#include "common/TextArray.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One edit of a receipt line and the three cells expected afterwards.
struct RepriceCase
{
    // Also becomes part of the GoogleTest name, so it must be unique and use only letters, digits
    // and underscores.
    const char* name;
    // Filled by position: sale price, quantity, purchase price, amount, stock, old cost per gram,
    // pricing method, markup factor, and a last flag, true when the desk filled the fixed price
    // itself. Leaving the flag out means false.
    ReceiptLineCells before;
    ReceiptCell edited;
    // The new text of the edited cell. It is passed separately because the cell in before may
    // still be empty or hold the earlier entry.
    const char* typed;
    // An empty text here is a real expectation: the sale price was cleared or left empty.
    const char* salePrice;
    const char* amount;
    // The old stock with the entry as a suffix, such as "500(+100)"; without a suffix when the
    // quantity is refused.
    const char* stock;
};

// Needs no members, as the whole input comes from the parameter.
class RepriceReceiptLineTest : public testing::TestWithParam<RepriceCase>
{
};

} // namespace

TEST_P(RepriceReceiptLineTest, WorksOutTheLine)
{
    const RepriceCase& c = GetParam();
    // A copy, because the parameter is const and RepriceReceiptLine changes the line in place.
    ReceiptLineCells line = c.before;
    RepriceReceiptLine(line, c.edited, c.typed);
    EXPECT_EQ(line.salePrice.ToUtf8(), c.salePrice);
    EXPECT_EQ(line.amount.ToUtf8(), c.amount);
    EXPECT_EQ(line.stock.ToUtf8(), c.stock);
    // Dividing by a zero stock would print as inf or nan; this check makes that cause visible
    // beside the plain mismatch.
    EXPECT_EQ(line.salePrice.Contains("inf") || line.salePrice.Contains("nan"), false);
}

// Worked example for MarkupExample: 500 g at 120 per kilogram cost 500 × 120 / 1000 = 60.00; with
// 1000 g in stock at 0.1 the average is (60 + 100) / 1500 = 0.10667, and times 1.5 gives 0.16000.
// The stock is the number before the bracket, so "2211(+1000)" counts as 2211. A refused entry
// clears the amount and any price worked out from it, while a drug's own fixed price stays. An
// empty quantity is not refused: it counts as zero and leaves the suffix "(+)".
INSTANTIATE_TEST_SUITE_P(
    Lines,
    RepriceReceiptLineTest,
    testing::Values(
        // 100 g at 25 per kilogram; a fixed sale price already there stays.
        RepriceCase{"QuantityAtFixedPrice",
                    {"0.12", "", "25", "", "500", "0.02", "固定售价", "5"},
                    ReceiptCell::Quantity,
                    "100",
                    "0.12",
                    "2.50",
                    "500(+100)"},
        RepriceCase{"TwoKilograms",
                    {"0.12", "", "25", "", "500", "0.02", "固定售价", "5"},
                    ReceiptCell::Quantity,
                    "2000",
                    "0.12",
                    "50.00",
                    "500(+2000)"},
        // Markup 1.5 on the average cost: (2.50 + 500 × 0.02) / 600 × 1.5.
        RepriceCase{"MarkupOnAverageCost",
                    {"0.12", "100", "", "", "500", "0.02", "进价加成", "1.5"},
                    ReceiptCell::PurchasePrice,
                    "25",
                    "0.03125",
                    "2.50",
                    "500(+100)"},
        RepriceCase{"MarkupExample",
                    {"", "", "120", "", "1000", "0.1", "进价加成", "1.5"},
                    ReceiptCell::Quantity,
                    "500",
                    "0.16000",
                    "60.00",
                    "1000(+500)"},
        // An empty fixed price takes the average cost.
        RepriceCase{"EmptyFixedPriceTakesAverageCost",
                    {"", "100", "", "", "500", "0.02", "固定售价", "5"},
                    ReceiptCell::PurchasePrice,
                    "25",
                    "0.02083",
                    "2.50",
                    "500(+100)"},
        // A fixed price the desk filled for a drug without one follows the whole entry: from the first key of the
        // quantity to the price typed after it, (12.00 + 2211 × 0.04) / 3211.
        RepriceCase{"DeskPriceFromTheFirstKey",
                    {"", "", "", "", "2211", "0.04", "固定售价", "5", true},
                    ReceiptCell::Quantity,
                    "1",
                    "0.03998",
                    "0.00",
                    "2211(+1)"},
        RepriceCase{"DeskPriceFollowsTheWholeEntry",
                    {"0.03998", "1000", "", "", "2211(+1000)", "0.04", "固定售价", "5", true},
                    ReceiptCell::PurchasePrice,
                    "12",
                    "0.03128",
                    "12.00",
                    "2211(+1000)"},
        RepriceCase{"DrugsOwnPriceStaysWhateverTheEntry",
                    {"0.08", "1000", "", "", "2211(+1)", "0.04", "固定售价", "5", false},
                    ReceiptCell::PurchasePrice,
                    "12",
                    "0.08",
                    "12.00",
                    "2211(+1000)"},
        // Editing again replaces the suffix; the price entry shows the quantity as a number.
        RepriceCase{"SecondEntryReplacesTheSuffix",
                    {"0.12", "150", "", "", "500(+100)", "0.02", "固定售价", "5"},
                    ReceiptCell::Quantity,
                    "150",
                    "0.12",
                    "0.00",
                    "500(+150)"},
        RepriceCase{"PriceEntryShowsQuantityAsNumber",
                    {"0.12", "100.0", "", "", "500(+100.0)", "0.02", "固定售价", "5"},
                    ReceiptCell::PurchasePrice,
                    "30",
                    "0.12",
                    "3.00",
                    "500(+100)"},
        // No stock after the entry: the average cost stays the old cost, nothing is divided by zero.
        RepriceCase{"NoStockKeepsOldCostUnderMarkup",
                    {"0.12", "", "25", "", "", "0.02", "进价加成", "2"},
                    ReceiptCell::Quantity,
                    "0",
                    "0.04000",
                    "0.00",
                    "(+0)"},
        RepriceCase{"NoStockKeepsOldCostForEmptyFixedPrice",
                    {"", "", "25", "", "0", "0.02", "固定售价", "5"},
                    ReceiptCell::Quantity,
                    "",
                    "0.02000",
                    "0.00",
                    "0(+)"},
        // A markup of zero or less leaves the sale price alone.
        RepriceCase{"ZeroMarkupLeavesSalePrice",
                    {"0.12", "", "25", "", "500", "0.02", "进价加成", "0"},
                    ReceiptCell::Quantity,
                    "100",
                    "0.12",
                    "2.50",
                    "500(+100)"},
        RepriceCase{"NegativeMarkupLeavesSalePrice",
                    {"0.12", "", "25", "", "500", "0.02", "进价加成", "-1"},
                    ReceiptCell::Quantity,
                    "100",
                    "0.12",
                    "2.50",
                    "500(+100)"},
        RepriceCase{"UnknownMethodLeavesSalePrice",
                    {"", "", "25", "", "500", "0.02", "", "5"},
                    ReceiptCell::Quantity,
                    "100",
                    "",
                    "2.50",
                    "500(+100)"},
        // A quantity or price the booking refuses makes no figure: no stock added, no amount, no price worked out
        // from them (the drug's own fixed price stays).
        RepriceCase{"QuantityOfAnExponent",
                    {"0.12", "", "25", "2.50", "500(+100)", "0.02", "固定售价", "5"},
                    ReceiptCell::Quantity,
                    "1e3",
                    "0.12",
                    "",
                    "500"},
        RepriceCase{"QuantityWithAnIdeographicPointUnderMarkup",
                    {"0.03125", "", "25", "2.50", "500(+100)", "0.02", "进价加成", "1.5"},
                    ReceiptCell::Quantity,
                    "100\xE3\x80\x82"
                    "5",
                    "",
                    "",
                    "500"},
        RepriceCase{"PriceOfAFullWidthDigitForADeskPrice",
                    {"0.02083", "100", "25", "2.50", "500(+100)", "0.02", "固定售价", "5", true},
                    ReceiptCell::PurchasePrice,
                    "\xEF\xBC\x93"
                    "0",
                    "",
                    "",
                    "500(+100)"},
        RepriceCase{"PriceOfThreeDecimals",
                    {"0.12", "100", "", "", "500", "0.02", "固定售价", "5"},
                    ReceiptCell::PurchasePrice,
                    "25.005",
                    "0.12",
                    "",
                    "500(+100)"},
        RepriceCase{"PriceBelowZero",
                    {"0.12", "100", "", "", "500", "0.02", "固定售价", "5"},
                    ReceiptCell::PurchasePrice,
                    "-25",
                    "0.12",
                    "",
                    "500(+100)"}),
    [](const testing::TestParamInfo<RepriceCase>& row) { return std::string(row.param.name); });

// Covers entries without a purchase price and the receipt with no lines at all.
TEST(ReceiptTotals, CountEveryLineAndSumQuantitiesAndAmounts)
{
    // The empty line still counts as a kind and adds zero to the sums: 100 + 2000 = 2100 and 2.50
    // + 50.00 = 52.50. No purchase price is given, so the total must come from the amount texts.
    const ReceiptTotals totals = ComputeReceiptTotals({{"100", "2.50"}, {"", ""}, {"2000", "50.00"}});
    EXPECT_EQ(totals.kinds, Text("品种：3"));
    EXPECT_EQ(totals.quantity, Text("数量：2100.00"));
    EXPECT_EQ(totals.amount, Text("入库单总金额：52.50 元"));
    // No lines give zeros in the usual format, not the "-" that stands for an unknown total.
    const ReceiptTotals none = ComputeReceiptTotals({});
    EXPECT_EQ(none.kinds, Text("品种：0"));
    EXPECT_EQ(none.quantity, Text("数量：0.00"));
    EXPECT_EQ(none.amount, Text("入库单总金额：0.00 元"));
}

// A total is worked out only from lines the booking takes: a quantity it refuses leaves both totals unknown ("-"), a
// price it refuses the amount's.
TEST(ReceiptTotals, ALineTheBookingRefusesMakesNoTotal)
{
    // A local table with expected texts for quantity and amount; the number of kinds is derived
    // from the lines instead.
    const struct
    {
        const char* name;
        // A line holds quantity, amount and purchase price in that order. The price is there to be
        // judged: "2e1" would read as 20 in ordinary number parsing but is refused here, whereas
        // an empty price is accepted. A refused price still leaves 100 + 200 = 300.00 as the
        // quantity.
        std::vector<ReceiptLineAmounts> lines;
        const char* quantity;
        const char* amount;
    } cases[] = {
        {"all taken", {{"100", "2.50", "25"}, {"2000", "50.00", "25"}}, "数量：2100.00", "入库单总金额：52.50 元"},
        {"quantity refused", {{"100", "2.50", "25"}, {"1e3", "", "25"}}, "数量：-", "入库单总金额：-"},
        {"price refused", {{"100", "2.50", "25"}, {"200", "", "\xEF\xBC\x93"}}, "数量：300.00", "入库单总金额：-"},
        {"price of an exponent", {{"100", "", "2e1"}}, "数量：100.00", "入库单总金额：-"},
        {"nothing typed yet", {{"100", "2.50", "25"}, {"", "", ""}}, "数量：100.00", "入库单总金额：2.50 元"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptTotals totals = ComputeReceiptTotals(c.lines);
        // Refused and empty lines are counted as well, since the number of kinds does not depend
        // on what was typed.
        EXPECT_EQ(totals.kinds.ToUtf8(), "品种：" + std::to_string(c.lines.size()));
        EXPECT_EQ(totals.quantity.ToUtf8(), c.quantity);
        EXPECT_EQ(totals.amount.ToUtf8(), c.amount);
    }
}

// Follows three lines through the builder: the header object comes first, then one object per line
// in the order given.
TEST(ReceiptText, HeaderThenOneLinePerReceiptLineEachEndedByCrLf)
{
    // The header takes the totals as they are displayed. The label up to the colon is dropped, so
    // "品种：3" becomes "3", and the unit stays in "36.00 元". The amounts of the lines add up to
    // 33.70, so the figure sent is the displayed one and not a new sum.
    const ReceiptHeaderFields header{
        "品种：3", "数量：1300.00", "入库单总金额：36.00 元", "供应商厂家", "SH001", "补货", "陈立新"};
    // A line's cells are herb id, name, sale price, quantity, purchase price, amount and stock.
    const Text data = BuildReceiptText(header,
                                       {{"H0001", "黄芪", "0.12", "1000", "30", "30.00", "3837(+1000)"},
                                        {"H0002", "当归", "0.25", "200", "12.5", "2.50", "200(+1000)"},
                                        {"H0003", "甘草", "0.08", "100", "12", "1.20", "100"}});
    ASSERT_TRUE(data.EndsWith("\r\n"));
    const TextArray lines = data.Split("\r\n");
    // One header and three lines; the last line end must not produce an empty fifth entry.
    ASSERT_EQ(lines.size(), 4u);
    // Compared as whole text, which also fixes the order of the members and their names.
    EXPECT_EQ(lines[0].ToUtf8(),
              R"({"Supplier":"供应商厂家","delivery_note_number":"SH001","inbound_quantity":"1300.00",)"
              R"("inbound_total_amount":"36.00 元","item_type":"3","operator_id":"陈立新","order_remark":"补货",)"
              R"("type":"采购入库"})");
    // The price per kilogram is sent per gram with five decimals: 30 / 1000 = 0.03000. The stock
    // adds its suffix: 3837 + 1000 = 4837.00.
    EXPECT_EQ(lines[1].ToUtf8(),
              R"({"herbid":"H0001","inbound_amount":"30.00","inbound_qty":"1000","inbound_unit_price":"0.03000",)"
              R"("name":"黄芪","sale_price":"0.12","stock_quantity":"4837.00"})");
    JsonObject second;
    // Here quantity and suffix differ on purpose to the test: the stock is 200 + 1000 = 1200.00,
    // from the stock cell alone, not 200 + 200 from the quantity. The unit price is 12.5 / 1000 =
    // 0.01250.
    ASSERT_TRUE(second.Parse(lines[2]));
    EXPECT_EQ(second.GetString("inbound_unit_price"), Text("0.01250"));
    EXPECT_EQ(second.GetString("stock_quantity"), Text("1200.00"));
    // A line whose stock was never entered keeps its stock.
    JsonObject third;
    // The quantity is 100, yet a stock cell without a suffix gives 100.00, not 200.00.
    ASSERT_TRUE(third.Parse(lines[3]));
    EXPECT_EQ(third.GetString("inbound_unit_price"), Text("0.01200"));
    EXPECT_EQ(third.GetString("stock_quantity"), Text("100.00"));
}

// Covers a receipt sent before its totals were worked out, with a line whose number cells are all
// empty.
TEST(ReceiptText, TotalsStillAtTheirLayoutTextsSendZero)
{
    // These texts differ from the computed ones: the amount's label is 入库单金额 instead of 入库单总金额,
    // and the zeros have neither decimals nor unit.
    const Text data = BuildReceiptText({"品种：0", "数量：0", "入库单金额：0", "", "", "", ""},
                                       {{"H0001", "黄芪", "", "", "", "", ""}});
    JsonObject header;
    // Only the first piece is parsed, as the header precedes the line.
    ASSERT_TRUE(header.Parse(data.Split("\r\n")[0]));
    EXPECT_EQ(header.GetString("item_type"), Text("0"));
    EXPECT_EQ(header.GetString("inbound_quantity"), Text("0"));
    // The plain "0" is expected, without the decimals and unit a computed total carries.
    EXPECT_EQ(header.GetString("inbound_total_amount"), Text("0"));
}
