#include "common/JsonObject.h"
#include "core/ServerReply.h"
#include "core/replies/ChargeReplies.h"
#include "core/replies/ConsultationSearches.h"
#include "core/replies/InventoryReplies.h"
#include "core/replies/OutpatientVisits.h"
#include "core/replies/PatientReplies.h"
#include "core/replies/RecordHistory.h"
#include "core/replies/TemplateReplies.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every list a reply cuts into rows: a row that cannot be read is one empty row, and the rows after it are listed
// whole, whatever the unreadable row holds (a stray quote that would swallow the separators after it included).

namespace {

// The reply of `type` with "state" "1" and `data` as its "data".
ServerReply listReply(const char* type, const std::string& data)
{
    JsonObject json;
    json.SetString("type", type);
    json.SetString("state", "1");
    json.SetString("data", Text::FromUtf8(data));
    return ServerReply::FromText(json.ToText());
}

using Names = std::vector<std::string>;

template <class Row> Names namesOf(const std::vector<Row>& rows, Text Row::*member)
{
    Names names;
    for (const Row& row : rows) {
        names.push_back((row.*member).ToUtf8());
    }
    return names;
}

template <class Row> Names namesOf(const std::optional<std::vector<Row>>& rows, Text Row::*member)
{
    return rows ? namesOf(*rows, member) : Names{"(refused)"};
}

struct ListParser
{
    const char* name;
    const char* type;
    // Joins the rows as the clinic joins this list's.
    const char* separator;
    // The member each row's name is read from, as its list shows it.
    const char* key;
    std::function<Names(const ServerReply&)> names;
};

const ListParser kParsers[] = {
    {"StockInSearch",
     "outpatient_6003",
     "\r\n",
     "name",
     [](const ServerReply& r) { return namesOf(ParseStockInSearch(r).drugs, &DrugItem::name); }},
    {"DrugList",
     "outpatient_6001",
     "\r\n",
     "name",
     [](const ServerReply& r) { return namesOf(ParseDrugList(r).drugs, &DrugItem::name); }},
    {"ReceiptList",
     "outpatient_6008",
     "\r\n",
     "purchase_receipt_ID",
     [](const ServerReply& r) { return namesOf(ParseReceiptList(r).rows, &ReceiptListRow::purchaseReceiptId); }},
    {"ChargeQueue",
     "outpatient_2001",
     "|",
     "name",
     [](const ServerReply& r) { return namesOf(ParseVisitQueue(r, QueueDesk::Charge), &QueueRow::name); }},
    {"PatientSearch",
     "outpatient_1004",
     "|",
     "name",
     [](const ServerReply& r) { return namesOf(ParsePatientSearch(r), &PatientSearchRow::name); }},
    {"HerbSearch",
     "outpatient_1002",
     "|",
     "name",
     [](const ServerReply& r) { return namesOf(ParseHerbSearch(r, 0), &HerbSearchRow::name); }},
    {"VisitList",
     "outpatient_1001",
     "|",
     "name",
     [](const ServerReply& r) { return namesOf(ParseVisitList(r), &VisitEntry::name); }},
    {"PatientList",
     "outpatient_4000",
     "|",
     "name",
     [](const ServerReply& r) { return namesOf(ParsePatientList(r), &PatientListRow::name); }},
    {"VisitHistory",
     "outpatient_1010",
     "|",
     "medical_record_number",
     [](const ServerReply& r) { return namesOf(ParseVisitHistory(r), &VisitHistoryRow::recordNumber); }},
    {"FormulaHerbSearch",
     "template_1004",
     "|",
     "name",
     [](const ServerReply& r) { return namesOf(ParseHerbSearchReply(r).rows, &TemplateHerbRow::name); }},
    {"FormulaList",
     "template_1001",
     "|",
     "name",
     [](const ServerReply& r) {
         Names names;
         for (const Text& row : ParseFormulaList(r)) {
             names.push_back(ParseFormulaListEntry(row).name.ToUtf8());
         }
         return names;
     }},
};

struct Unreadable
{
    const char* name;
    const char* row;
};

// Rows no list can read, each before a readable one.
const Unreadable kUnreadable[] = {
    {"Garbage", "garbage-row"},
    {"StrayQuote", R"({"name":"坏)"},
    {"StrayQuoteInAnObject", R"({"坏"x")"},
    {"Array", R"([1,"x)"},
};

// `key` of a row that holds a separator in one of its strings, as an address or a note may.
std::string row(const char* key, const char* value)
{
    return std::string(R"({")") + key + R"(":")" + value + R"(","note":"早|晚"})";
}

} // namespace

TEST(UnreadableRows, AreOneEmptyRowEachAndTheRowsAfterThemAreListed)
{
    for (const ListParser& parser : kParsers) {
        for (const Unreadable& unreadable : kUnreadable) {
            SCOPED_TRACE(std::string(parser.name) + " after " + unreadable.name);
            const std::string data = row(parser.key, "党参") + parser.separator + unreadable.row + parser.separator
                                     + row(parser.key, "甘草") + parser.separator + row(parser.key, "黄芪");
            EXPECT_EQ(parser.names(listReply(parser.type, data)), (Names{"党参", "", "甘草", "黄芪"}));
        }
    }
}

// The inventory lists are joined by CR LF; one joined by "|" is read row by row all the same.
TEST(UnreadableRows, AnInventoryListJoinedByBarsIsReadRowByRow)
{
    const std::string data = "garbage-row|" + row("name", "甘草") + "|" + row("name", "黄芪");
    const StockInSearch search = ParseStockInSearch(listReply("outpatient_6003", data));
    EXPECT_EQ(namesOf(search.drugs, &DrugItem::name), (Names{"", "甘草", "黄芪"}));
    ASSERT_EQ(search.rowTexts.size(), 3u);
    EXPECT_EQ(search.rowTexts[1], Text::FromUtf8(row("name", "甘草")));
}

// A receipt's detail: an unreadable line is an empty line, the lines after it are the receipt's.
TEST(UnreadableRows, ReceiptDetailKeepsTheLinesAfterAnUnreadableOne)
{
    const std::string data =
        std::string(R"({"Supplier":"京皖"})") + "\r\n" + R"({"name":"坏)" + "\r\n" + row("name", "甘草");
    const ReceiptDetail detail = ParseReceiptDetail(listReply("outpatient_6009", data));
    EXPECT_EQ(detail.supplier, Text("京皖"));
    EXPECT_EQ(namesOf(detail.lines, &ReceiptDetailLine::name), (Names{"", "甘草"}));
}
