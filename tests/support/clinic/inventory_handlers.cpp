/*
 * Serves the drug catalogue and the purchase receipts straight from the clinic's data set, which
 * the handlers change in place, so a change shows in the next request. Lookups by herbid give
 * pointers into the stored list, and adding, changing, deleting and booking all go through them or
 * through the list itself. Booking a receipt checks all its lines before it changes the first
 * herb, then raises the stock and stores the receipt for the later listing and opening. The two
 * paged lists share one function that cuts the page after searching and ordering are done. A state
 * of "1" reports success and "0" a refusal.
 */
#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The inventory page: the drug catalogue (paged, searched and sorted), drugs added, changed and deleted, the
// stock-in search, and purchase receipts booked (which raise the stock), listed and opened.

namespace {

constexpr size_t kPageSize = 50;

Json::Value state(const char* value)
{
    Json::Value reply;
    reply["state"] = value;
    return reply;
}

// A receipt's amount as the client sends it carries its currency ("36.00 元"); the clinic lists the figure.
std::string amountOf(std::string amount)
{
    // Compared and cut in bytes, and the suffix covers the whole multi-byte sign, so no part of a
    // character is left behind. "36.00 元" gives "36.00"; an amount without the suffix passes
    // unchanged.
    const std::string yuan = " 元";
    if (amount.size() >= yuan.size() && amount.compare(amount.size() - yuan.size(), yuan.size(), yuan) == 0) {
        amount.resize(amount.size() - yuan.size());
    }
    return amount;
}

bool contains(const std::string& text, const std::string& part)
{
    return ContainsAnyCase(text, part);
}

// strtod reads the number at the front and ignores what follows; a text without one gives 0. A
// herb with an empty stock therefore counts as having none.
double numberOf(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The herbs of the clinic's catalogue; an empty list for an account whose clinic has no data set.
Json::Value* herbs(ClinicExchange& exchange)
{
    // A null pointer stands for having no catalogue, so callers test the result before they use
    // it.
    if (!exchange.State().ServesDataSet(exchange.Account())) {
        return nullptr;
    }
    return &exchange.State().Data().Root()["herbs"];
}

// The result points into the stored list, so writing through it changes the catalogue. It must not
// be kept across a deletion, which replaces the list's contents.
Json::Value* findHerb(ClinicExchange& exchange, const std::string& herbid)
{
    Json::Value* list = herbs(exchange);
    if (list == nullptr || herbid.empty()) {
        return nullptr;
    }
    for (Json::Value& herb : *list) {
        if (TextMember(herb, "herbid") == herbid) {
            return &herb;
        }
    }
    return nullptr;
}

// Both texts must match exactly, including case, so the same name from another origin is a
// different drug.
bool sameNameAndOrigin(ClinicExchange& exchange, const std::string& name, const std::string& origin)
{
    Json::Value* list = herbs(exchange);
    if (list == nullptr) {
        return false;
    }
    return std::any_of(list->begin(), list->end(), [&](const Json::Value& herb) {
        return TextMember(herb, "name") == name && TextMember(herb, "origin") == origin;
    });
}

// The page `p` (1-based) of the rows, joined as the list replies carry them, with the count of all rows.
void replyPage(ClinicExchange& exchange, const std::vector<Json::Value>& rows)
{
    // A missing, unreadable or zero page number is read as 0 by strtol and raised to 1, which
    // keeps the subtraction below from going negative.
    const long page = std::max(1L, std::strtol(exchange.Member("p").c_str(), nullptr, 10));
    // Both ends are capped at the number of rows. With 120 rows, page 3 runs from 100 to 120, and
    // page 4 would start at 150 but is cut to 120 and comes out empty.
    const size_t first = std::min(rows.size(), static_cast<size_t>(page - 1) * kPageSize);
    const size_t last = std::min(rows.size(), first + kPageSize);
    Json::Value reply = state("1");
    // Despite its name this member carries the count of all matching rows, not the number of the
    // page.
    reply["Page"] = std::to_string(rows.size());
    reply["data"] = JoinRows(
        std::vector<Json::Value>(rows.begin() + static_cast<long>(first), rows.begin() + static_cast<long>(last)),
        "\r\n");
    exchange.Reply(reply);
}

// The catalogue's columns that sort, by their header caption; numbers sort as numbers.
struct SortColumn
{
    const char* caption;
    const char* key;
    // Compares the values as numbers, since as text "100" would come before "20".
    bool numeric;
};
constexpr SortColumn kSortColumns[] = {
    {"序", "herbid", false},
    {"药品名", "name", false},
    {"产地", "origin", false},
    {"类型", "drug_type", false},
    {"规格", "specifications", false},
    {"厂家", "supplier_id", false},
    {"最近进价", "purchase_price", true},
    {"最近售价", "sale_price", true},
    {"当前库存", "stock_quantity", true},
};

void outpatient_6001(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    const std::string searched = exchange.Member("search");
    if (Json::Value* list = herbs(exchange)) {
        for (const Json::Value& herb : *list) {
            for (const char* key : {"name", "acronym", "herbid", "drug_type", "origin", "supplier_id"}) {
                if (contains(TextMember(herb, key), searched)) {
                    // One matching member is enough; leaving the loop here keeps a herb that
                    // matches in several of them from being listed twice.
                    rows.push_back(herb);
                    break;
                }
            }
        }
    }
    const std::string sortName = exchange.Member("sort_name");
    const bool descending = exchange.Member("sort") == "DESC";
    // A sort name that is none of the captions sorts nothing, and the rows stay in the catalogue's
    // order.
    for (const SortColumn& column : kSortColumns) {
        if (sortName != column.caption) {
            continue;
        }
        // Descending order swaps the two operands instead of negating the result, because a
        // negated "less than" would call equal rows smaller than each other, which
        // std::stable_sort does not allow. Equal rows keep the catalogue's order in both
        // directions.
        std::stable_sort(rows.begin(), rows.end(), [&](const Json::Value& a, const Json::Value& b) {
            const std::string x = TextMember(descending ? b : a, column.key);
            const std::string y = TextMember(descending ? a : b, column.key);
            return column.numeric ? numberOf(x) < numberOf(y) : x < y;
        });
    }
    // The page is cut only now, so that the order runs through all pages and not just within one.
    replyPage(exchange, rows);
}

void outpatient_6003(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    const std::string searched = exchange.Member("search");
    // Unlike the catalogue, an empty search is answered with no rows here.
    if (Json::Value* list = herbs(exchange); list != nullptr && !searched.empty()) {
        for (const Json::Value& herb : *list) {
            for (const char* key : {"name", "acronym", "herbid"}) {
                if (contains(TextMember(herb, key), searched)) {
                    rows.push_back(herb);
                    break;
                }
            }
        }
    }
    Json::Value reply = state("1");
    reply["data"] = JoinRows(rows, "\r\n");
    exchange.Reply(reply);
}

void outpatient_6002(ClinicExchange& exchange)
{
    // "1" means that the name and origin are still free, "0" that a herb already has them.
    exchange.Reply(state(sameNameAndOrigin(exchange, exchange.Member("name"), exchange.Member("origin")) ? "0" : "1"));
}

// A drug as the form sends it, or nothing when it has no name.
std::optional<Json::Value> sentDrug(ClinicExchange& exchange)
{
    std::optional<Json::Value> drug = ParseJsonObject(exchange.Member("data"));
    if (!drug || TextMember(*drug, "name").empty()) {
        return std::nullopt;
    }
    return drug;
}

void outpatient_6000(ClinicExchange& exchange)
{
    Json::Value* list = herbs(exchange);
    std::optional<Json::Value> drug = sentDrug(exchange);
    // The check for a double is made again here, so adding does not depend on the client having
    // asked outpatient_6002 first.
    if (list == nullptr || !drug
        || sameNameAndOrigin(exchange, TextMember(*drug, "name"), TextMember(*drug, "origin"))) {
        exchange.Reply(state("0"));
        return;
    }
    // The new number follows the highest one in use, not the count of herbs, so a gap left by a
    // deletion cannot lead to a number that is taken. The + 1 on the text steps over the leading
    // letter: with "H0012" as the highest, 12 is read and the new drug gets "H0013".
    int highest = 0;
    for (const Json::Value& herb : *list) {
        highest = std::max(highest, std::atoi(TextMember(herb, "herbid").c_str() + 1));
    }
    char herbid[16];
    std::snprintf(herbid, sizeof herbid, "H%04d", highest + 1);
    (*drug)["herbid"] = herbid;
    list->append(*drug);
    exchange.Print(std::string("drug added: ") + herbid);
    exchange.Reply(state("1"));
}

void outpatient_6007(ClinicExchange& exchange)
{
    std::optional<Json::Value> drug = sentDrug(exchange);
    Json::Value* herb = drug ? findHerb(exchange, TextMember(*drug, "herbid")) : nullptr;
    if (herb == nullptr) {
        exchange.Reply(state("0"));
        return;
    }
    // Only the members that were sent are overwritten; others the herb has stay as they are. The
    // herbid cannot change, as the herb was found by it.
    for (const std::string& key : drug->getMemberNames()) {
        (*herb)[key] = (*drug)[key];
    }
    exchange.Print("drug changed: " + TextMember(*herb, "herbid"));
    exchange.Reply(state("1"));
}

void outpatient_6005(ClinicExchange& exchange)
{
    Json::Value* list = herbs(exchange);
    const std::string herbid = exchange.Member("herbid");
    if (list == nullptr || findHerb(exchange, herbid) == nullptr) {
        exchange.Reply(state("0"));
        return;
    }
    // The herbs to keep are gathered in a new array that then replaces the old contents, which
    // avoids removing elements while looping over them.
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& herb : *list) {
        if (TextMember(herb, "herbid") != herbid) {
            kept.append(herb);
        }
    }
    *list = kept;
    exchange.Print("drug deleted: " + herbid);
    exchange.Reply(state("1"));
}

void outpatient_6006(ClinicExchange& exchange)
{
    const Json::Value* herb = findHerb(exchange, exchange.Member("herbid"));
    if (herb == nullptr) {
        exchange.Reply(state("0"));
        return;
    }
    Json::Value reply = state("1");
    reply["data"] = CompactJson(*herb);
    exchange.Reply(reply);
}

// Booking a receipt raises each line's stock by its quantity and keeps its purchase and sale price; a receipt
// without lines, or with a line of an unknown drug or without a positive quantity, is refused whole.
void outpatient_6004(ClinicExchange& exchange)
{
    // The first piece is the receipt's header and those after it are its lines.
    std::vector<Json::Value> pieces;
    const std::string data = exchange.Member("data");
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find("\r\n", start);
        if (end == std::string::npos) {
            end = data.size();
        }
        // Empty pieces are skipped, so a separator at the end of the data or two in a row do no
        // harm. Text that is not a JSON object refuses the receipt.
        if (end > start) {
            std::optional<Json::Value> piece = ParseJsonObject(std::string_view(data).substr(start, end - start));
            if (!piece) {
                exchange.Reply(state("0"));
                return;
            }
            pieces.push_back(*piece);
        }
        start = end + 2;
    }
    // Fewer than two pieces means a header without lines, or nothing at all.
    if (pieces.size() < 2 || herbs(exchange) == nullptr) {
        exchange.Reply(state("0"));
        return;
    }
    // All lines are checked before the first stock is raised, so a refused receipt leaves the
    // catalogue untouched. The booking loop further down relies on this pass when it dereferences
    // findHerb without a test. Writing the quantity test as a negated "greater than" refuses a NaN
    // too.
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (findHerb(exchange, TextMember(pieces[i], "herbid")) == nullptr
            || !(numberOf(TextMember(pieces[i], "inbound_qty")) > 0.0)) {
            exchange.Reply(state("0"));
            return;
        }
    }
    Json::Value& receipts = exchange.State().Data().Root()["purchase_receipts"];
    Json::Value receipt = pieces[0];
    const auto today = exchange.State().Data().Today();
    char id[32];
    // The last figure counts all the receipts stored so far, not those of the day. With one
    // receipt present on 2026-12-17, the next gets "R2026121702".
    std::snprintf(id,
                  sizeof id,
                  "R%04d%02u%02u%02u",
                  static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()),
                  static_cast<unsigned>(today.day()),
                  receipts.size() + 1);
    receipt["id"] = id;
    char time[32];
    // The date is the data set's today and the hour is fixed, so the same booking gives the same
    // time on every run.
    std::snprintf(time,
                  sizeof time,
                  "%04d-%02u-%02u 16:00:00",
                  static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()),
                  static_cast<unsigned>(today.day()));
    receipt["time"] = time;
    receipt["lines"] = Json::Value(Json::arrayValue);
    for (size_t i = 1; i < pieces.size(); ++i) {
        const Json::Value& line = pieces[i];
        Json::Value& herb = *findHerb(exchange, TextMember(line, "herbid"));
        // The sum is written back as text without decimals: "120" and "30" give "150". Each line
        // reads the stock afresh, so two lines for one herb add up.
        herb["stock_quantity"] =
            fixed(numberOf(TextMember(herb, "stock_quantity")) + numberOf(TextMember(line, "inbound_qty")), 0);
        herb["purchase_price"] = TextMember(line, "inbound_unit_price");
        // A line with a missing or zero sale price leaves the herb's present one in place, while
        // the purchase price above is taken over as sent.
        if (numberOf(TextMember(line, "sale_price")) > 0.0) {
            herb["sale_price"] = TextMember(line, "sale_price");
        }
        receipt["lines"].append(line);
    }
    // Appended at the end, which outpatient_6008 depends on to list the newest first.
    receipts.append(receipt);
    exchange.Print(std::string("receipt booked: ") + id);
    exchange.Reply(state("1"));
}

// Newest first, as the list shows them.
void outpatient_6008(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    const std::string searched = exchange.Member("search");
    if (exchange.State().ServesDataSet(exchange.Account())) {
        const Json::Value& receipts = exchange.State().Data().Root()["purchase_receipts"];
        // The index is unsigned, so it is tested before it is lowered: three receipts give 2, 1,
        // 0, and an empty list ends the loop at once instead of wrapping round.
        for (Json::ArrayIndex i = receipts.size(); i-- > 0;) {
            const Json::Value& receipt = receipts[i];
            // A receipt is found by its number, its supplier or the name of a drug on one of its
            // lines.
            bool found =
                contains(TextMember(receipt, "id"), searched) || contains(TextMember(receipt, "Supplier"), searched);
            for (const Json::Value& line : receipt["lines"]) {
                found = found || contains(TextMember(line, "name"), searched);
            }
            if (!found) {
                continue;
            }
            Json::Value row;
            row["purchase_receipt_ID"] = TextMember(receipt, "id");
            row["status"] = "已入库";
            row["type"] = TextMember(receipt, "type");
            row["Supplier"] = TextMember(receipt, "Supplier");
            row["item_code"] = TextMember(receipt, "item_type");
            row["inbound_quantity"] = TextMember(receipt, "inbound_quantity");
            row["total_amount"] = amountOf(TextMember(receipt, "inbound_total_amount"));
            row["operator_id"] = TextMember(receipt, "operator_id");
            row["receipt_date"] = TextMember(receipt, "time");
            rows.push_back(row);
        }
    }
    replyPage(exchange, rows);
}

void outpatient_6009(ClinicExchange& exchange)
{
    const std::string id = exchange.Member("id");
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& receipt : exchange.State().Data().Root()["purchase_receipts"]) {
            // An empty id is refused even if a stored receipt has none.
            if (TextMember(receipt, "id") != id || id.empty()) {
                continue;
            }
            // Works on a copy, so taking out the lines does not touch the stored receipt. The
            // reply then has the shape that booking accepts: the header first, then one piece for
            // each line.
            Json::Value header = receipt;
            header.removeMember("lines");
            std::vector<Json::Value> pieces{header};
            for (const Json::Value& line : receipt["lines"]) {
                pieces.push_back(line);
            }
            Json::Value reply = state("1");
            reply["data"] = JoinRows(pieces, "\r\n");
            exchange.Reply(reply);
            return;
        }
    }
    exchange.Reply(state("0"));
}

} // namespace

void AddInventoryHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_6000", outpatient_6000, ClinicAccess::LoggedIn);
    table.Add("outpatient_6001", outpatient_6001, ClinicAccess::LoggedIn);
    table.Add("outpatient_6002", outpatient_6002, ClinicAccess::LoggedIn);
    table.Add("outpatient_6003", outpatient_6003, ClinicAccess::LoggedIn);
    table.Add("outpatient_6004", outpatient_6004, ClinicAccess::LoggedIn);
    table.Add("outpatient_6005", outpatient_6005, ClinicAccess::LoggedIn);
    table.Add("outpatient_6006", outpatient_6006, ClinicAccess::LoggedIn);
    table.Add("outpatient_6007", outpatient_6007, ClinicAccess::LoggedIn);
    table.Add("outpatient_6008", outpatient_6008, ClinicAccess::LoggedIn);
    table.Add("outpatient_6009", outpatient_6009, ClinicAccess::LoggedIn);
}
