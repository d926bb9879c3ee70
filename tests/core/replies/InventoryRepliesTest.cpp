/*
 * Checks how replies about drugs, stock and purchase receipts become lists, details and page
 * counts. Here data holds JSON objects separated by CR LF, and Page holds the number of matching
 * entries, from which PageCountOf works out the pages. reply() builds such a message and uses
 * quoted() to fit the line breaks into it. List results carry an ok flag next to their rows,
 * whereas a single drug comes back as an optional. In a receipt detail the first object is the
 * header and those after it are the receipt's lines.
 */
#include "core/replies/InventoryReplies.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Turns text into a JSON string, outer quotes included. A raw CR or LF is not allowed inside one,
// so they are written as escapes. Other control characters, such as a tab, pass through unchanged,
// so test data must not contain them.
std::string quoted(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // There is no continue here: the quote or backslash itself is still appended below, after
        // its escape. CR and LF are replaced whole and must skip that step.
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        if (c == '\r') {
            escaped += "\\r";
            continue;
        }
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return '"' + escaped + '"';
}

// type, state and page are pasted in unescaped, so they must not contain quotes or backslashes;
// data goes through quoted().
ServerReply reply(const std::string& type, const std::string& state, const std::string& page, const std::string& data)
{
    return ServerReply::FromText(Text::FromUtf8(R"({"type":")" + type + R"(","state":")" + state + R"(","Page":")"
                                                + page + R"(","data":)" + quoted(data) + "}"));
}

} // namespace

TEST(InventoryPageCount, AtLeastOnePageAndFiftyEntriesFillOne)
{
    struct Case
    {
        const char* entries;
        int32_t pages;
    };
    // The entries are divided by 50 and rounded up, with 1 as the least: 51 gives 2 and 120 gives
    // 3. 107374182350 / 50 is exactly 2147483647, the largest int32_t, and larger counts stay
    // there. With the 64-bit maximum, rounding up by first adding 49 would overflow.
    for (const Case c : {Case{"0", 1},
                         Case{"", 1},
                         Case{"abc", 1},
                         Case{"-5", 1},
                         Case{"1", 1},
                         Case{"49", 1},
                         Case{"50", 1},
                         Case{"51", 2},
                         Case{"100", 2},
                         Case{"101", 3},
                         Case{"120", 3},
                         // Counts past what a page number holds, read before any arithmetic.
                         Case{"107374182350", 2147483647},
                         Case{"107374182400", 2147483647},
                         Case{"99999999999999999999", 2147483647},
                         Case{"9223372036854775807", 2147483647}}) {
        SCOPED_TRACE(c.entries);
        EXPECT_EQ(PageCountOf(Text(c.entries)), c.pages);
    }
}

TEST(DrugListReply, RowsInOrderBlankLinesDroppedAndFailuresEmpty)
{
    // The blank line disappears, but "not json" keeps its place as an empty DrugItem, so the
    // second drug is found at index 2.
    const std::string rows = R"({"herbid":"H0001","name":"黄芪","origin":"甘肃","stock_quantity":"3837"})"
                             "\r\n\r\n"
                             "not json\r\n"
                             R"({"herbid":"H0002","name":"当归"})"
                             "\r\n";
    const DrugList list = ParseDrugList(reply("outpatient_6001", "1", "120", rows));
    EXPECT_TRUE(list.ok);
    EXPECT_EQ(list.pageCount, 3);
    EXPECT_EQ(list.matching, Text("120"));
    ASSERT_EQ(list.drugs.size(), 3u);
    EXPECT_EQ(list.drugs[0].name, Text("黄芪"));
    EXPECT_EQ(list.drugs[0].stockQuantity, Text("3837"));
    EXPECT_EQ(list.drugs[1], DrugItem{});
    EXPECT_EQ(list.drugs[2].herbid, Text("H0002"));

    // A failed reply still gets its page count, 60 entries on 2 pages, though its rows and the
    // matching text are dropped.
    const DrugList failed = ParseDrugList(reply("outpatient_6001", "0", "60", rows));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.pageCount, 2);
    EXPECT_TRUE(failed.matching.IsEmpty());
    EXPECT_TRUE(failed.drugs.empty());
}

TEST(DrugListReply, TheMatchingCountOnlyFromAPlainNumber)
{
    // Blanks around the number are removed, but "-3" and "12x" give an empty text rather than a
    // partly read number.
    const struct
    {
        const char* page;
        const char* matching;
    } cases[] = {{"0", "0"}, {"50", "50"}, {" 7 ", "7"}, {"", ""}, {"abc", ""}, {"-3", ""}, {"12x", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(ParseDrugList(reply("outpatient_6001", "1", c.page, "")).matching, Text(c.matching));
    }
}

TEST(DrugItemJson, WrittenSortedWithTheWireSpellingsAndNoEmptyPricingMethod)
{
    DrugItem item;
    item.name = "黄芪";
    item.storageConditions = "阴凉通风处";
    Text json = DrugItemToJson(item);
    EXPECT_FALSE(json.Contains("pricing_method"));
    // Keys are written in sorted order, so acronym comes first although it was not set. Empty
    // members are written as "", with pricing_method as the exception: it is left out until it has
    // a value.
    EXPECT_TRUE(json.StartsWith(R"({"acronym":"")"));
    // The key is spelled storgae_conditions on the wire, and ParseDrugDetail below reads the same
    // spelling. Reading and writing must keep using it.
    EXPECT_TRUE(json.Contains(R"("storgae_conditions":"阴凉通风处")"));
    EXPECT_TRUE(json.Contains(R"("herbid":"")"));
    item.pricingMethod = "进价加成";
    json = DrugItemToJson(item);
    EXPECT_TRUE(json.Contains(R"("pricing_method":"进价加成")"));
    EXPECT_EQ(DrugItemFromJson(json), item);
}

TEST(DrugDetailReply, OnlyASuccessGivesADrug)
{
    const auto drug = ParseDrugDetail(
        reply("outpatient_6006", "1", "", R"({"herbid":"H0001","external":"1","storgae_conditions":"阴凉"})"));
    ASSERT_TRUE(drug.has_value());
    EXPECT_EQ(drug->external, Text("1"));
    EXPECT_EQ(drug->storageConditions, Text("阴凉"));
    EXPECT_FALSE(ParseDrugDetail(reply("outpatient_6006", "0", "", R"({"herbid":"H0001"})")).has_value());
    // An empty optional is not equal to any DrugItem, so this also shows that garbage under state
    // "1" gives an empty drug rather than none.
    EXPECT_EQ(ParseDrugDetail(reply("outpatient_6006", "1", "", "garbage")), DrugItem{});
}

TEST(StockInSearchReply, KeepsTheRowTextsForThePick)
{
    const StockInSearch search = ParseStockInSearch(reply("outpatient_6003",
                                                          "1",
                                                          "",
                                                          R"({"herbid":"H0001","name":"黄芪"})"
                                                          "\r\n"
                                                          R"({"herbid":"H0050"})"));
    // rowTexts and drugs are both indexed by row, so the text of a picked row is found at the
    // index of its drug.
    ASSERT_EQ(search.rowTexts.size(), 2u);
    EXPECT_EQ(search.rowTexts[1], Text(R"({"herbid":"H0050"})"));
    EXPECT_EQ(search.drugs[0].name, Text("黄芪"));
    EXPECT_FALSE(ParseStockInSearch(reply("outpatient_6003", "0", "", "{}")).ok);
}

TEST(ReceiptReplies, ListAndDetail)
{
    const ReceiptList list = ParseReceiptList(reply(
        "outpatient_6008",
        "1",
        "3",
        R"({"purchase_receipt_ID":"R1","status":"已入库","Supplier":"亳州","total_amount":"340.00","receipt_date":"2026-11-28"})"));
    ASSERT_EQ(list.rows.size(), 1u);
    // "3" is the number of matching receipts, not of pages, and three fit on one page.
    EXPECT_EQ(list.pageCount, 1);
    EXPECT_EQ(list.rows[0].purchaseReceiptId, Text("R1"));
    EXPECT_EQ(list.rows[0].totalAmount, Text("340.00"));

    // The break after the last object adds no further line, so one line is left beside the header.
    const ReceiptDetail detail = ParseReceiptDetail(
        reply("outpatient_6009",
              "1",
              "",
              R"({"Supplier":"亳州","operator_id":"陈立新","order_remark":"补货","delivery_note_number":"SH1"})"
              "\r\n"
              R"({"herbid":"H0001","name":"黄芪","inbound_unit_price":"0.06000"})"
              "\r\n"));
    EXPECT_TRUE(detail.hasHeader);
    EXPECT_EQ(detail.operatorId, Text("陈立新"));
    ASSERT_EQ(detail.lines.size(), 1u);
    EXPECT_EQ(detail.lines[0].inboundUnitPrice, Text("0.06000"));

    const ReceiptDetail headerOnly = ParseReceiptDetail(reply("outpatient_6009", "1", "", R"({"Supplier":"亳州"})"));
    EXPECT_TRUE(headerOnly.hasHeader);
    EXPECT_TRUE(headerOnly.lines.empty());
    // Empty data has no first object to serve as header. With state "0" the ok flag is false even
    // though "{}" could be read.
    EXPECT_FALSE(ParseReceiptDetail(reply("outpatient_6009", "1", "", "")).hasHeader);
    EXPECT_FALSE(ParseReceiptDetail(reply("outpatient_6009", "0", "", "{}")).ok);
}

// A detail is a receipt's own unless its header or one of its lines names another receipt; one that names none is
// taken for the receipt asked for.
TEST(ReceiptReplies, ADetailIsOfTheReceiptItsHeaderAndLinesName)
{
    struct Case
    {
        const char* name;
        const char* header;
        const char* lines;
        bool ofR2;
    };
    const Case cases[] = {
        {"NamesNone", R"({"Supplier":"杭州"})", R"({"herbid":"H0005"})", true},
        {"HeaderAndLinesNameIt", R"({"id":"R2"})", R"({"id":"R2","herbid":"H0005"})", true},
        {"OnlyLinesNameIt", R"({"Supplier":"杭州"})", R"({"id":"R2"})", true},
        {"HeaderNamesAnother", R"({"id":"R3"})", R"({"herbid":"H0005"})", false},
        {"ALineNamesAnother",
         R"({"id":"R2"})",
         R"({"id":"R2"})"
         "\r\n"
         R"({"id":"R3"})",
         false},
        {"ANameDiffersInCase", R"({"id":"r2"})", R"({"herbid":"H0005"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header goes first because the parser takes the first object for it; c.lines may hold
        // several objects with their own breaks.
        const ReceiptDetail detail =
            ParseReceiptDetail(reply("outpatient_6009", "1", "", std::string(c.header) + "\r\n" + c.lines));
        // One differing id is enough: a header and a line naming R2 do not help when a second line
        // names R3. Case counts, so "r2" is another receipt.
        EXPECT_EQ(ReceiptDetailIsOf(detail, Text("R2")), c.ofR2);
    }
}
