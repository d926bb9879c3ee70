/*
 * Reads the inventory replies into records and writes a drug back to JSON. Each record type has a
 * table pairing JSON keys with members, and the JsonRecord templates walk that table, so a new
 * member needs a table entry to be read or sent. List replies pass through dataRows, which cuts
 * "data" into row texts, and then each row is read alone. The list, search and receipt results
 * report success in `ok`, which has to be looked at before an empty list is taken to mean that
 * nothing was found.
 */
#include "core/replies/InventoryReplies.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"
#include "core/replies/JsonRecord.h"

#include <algorithm>
#include <limits>

namespace {

// Receipt and catalogue rows are joined by CR LF. A row that is JSON never holds "|" outside its strings: a list
// joined by "|" is read row by row all the same, so that a row that cannot be read is one empty row, and the rows
// after it stay listed.
const Text kRowSeparators("\r\n|");

// "pricing_method" last: the form leaves it out while it is empty.
constexpr JsonField<DrugItem> kDrugFields[] = {
    {"herbid", &DrugItem::herbid},
    {"name", &DrugItem::name},
    {"acronym", &DrugItem::acronym},
    {"drug_type", &DrugItem::drugType},
    {"specifications", &DrugItem::specifications},
    {"sale_unit", &DrugItem::saleUnit},
    {"origin", &DrugItem::origin},
    {"effect", &DrugItem::effect},
    {"ausage", &DrugItem::ausage},
    {"loss_rate", &DrugItem::lossRate},
    {"supplier_id", &DrugItem::supplierId},
    {"external", &DrugItem::external},
    {"markup_percentage", &DrugItem::markupPercentage},
    {"purchase_price", &DrugItem::purchasePrice},
    {"sale_price", &DrugItem::salePrice},
    {"stock_quantity", &DrugItem::stockQuantity},
    {"production_date", &DrugItem::productionDate},
    {"expiration_date", &DrugItem::expirationDate},
    // The key is spelled so on the wire.
    {"storgae_conditions", &DrugItem::storageConditions},
    {"pricing_method", &DrugItem::pricingMethod},
};
// Keys have to keep the server's mixed case ("Supplier", "purchase_receipt_ID"), since a key that
// is not found reads as empty without any error.
constexpr JsonField<ReceiptListRow> kReceiptListFields[] = {
    {"purchase_receipt_ID", &ReceiptListRow::purchaseReceiptId},
    {"status", &ReceiptListRow::status},
    {"type", &ReceiptListRow::type},
    {"Supplier", &ReceiptListRow::supplier},
    {"item_code", &ReceiptListRow::itemCode},
    {"inbound_quantity", &ReceiptListRow::inboundQuantity},
    {"total_amount", &ReceiptListRow::totalAmount},
    {"operator_id", &ReceiptListRow::operatorId},
    {"receipt_date", &ReceiptListRow::receiptDate},
};
constexpr JsonField<ReceiptDetail> kReceiptHeaderFields[] = {
    {"id", &ReceiptDetail::receiptId},
    {"Supplier", &ReceiptDetail::supplier},
    {"operator_id", &ReceiptDetail::operatorId},
    {"order_remark", &ReceiptDetail::orderRemark},
    {"delivery_note_number", &ReceiptDetail::deliveryNoteNumber},
};
// "id" names the receipt the line belongs to, not the line itself; ReceiptDetailIsOf compares it.
constexpr JsonField<ReceiptDetailLine> kReceiptLineFields[] = {
    {"id", &ReceiptDetailLine::receiptId},
    {"herbid", &ReceiptDetailLine::herbid},
    {"name", &ReceiptDetailLine::name},
    {"sale_price", &ReceiptDetailLine::salePrice},
    {"inbound_qty", &ReceiptDetailLine::inboundQty},
    {"inbound_unit_price", &ReceiptDetailLine::inboundUnitPrice},
    {"inbound_amount", &ReceiptDetailLine::inboundAmount},
    {"stock_quantity", &ReceiptDetailLine::stockQuantity},
};

// The rows of a list reply's "data".
TextArray dataRows(const ServerReply& reply)
{
    return RowSplitter::Split(reply.json.GetString("data"), kRowSeparators);
}

} // namespace

DrugItem DrugItemFromJson(const Text& rowText)
{
    return ReadJsonRecord<DrugItem>(rowText, kDrugFields);
}

Text DrugItemToJson(const DrugItem& item)
{
    JsonObject object;
    const std::span<const JsonField<DrugItem>> fields(kDrugFields);
    // Dropping the last field leaves out "pricing_method" only while it stays last in the table:
    // 19 of the 20 fields are then written. Other empty members are still sent, as empty strings.
    WriteJsonRecord<DrugItem>(object, item, item.pricingMethod.IsEmpty() ? fields.first(fields.size() - 1) : fields);
    return object.ToText();
}

int32_t PageCountOf(const Text& entries)
{
    // The count is checked before any arithmetic: a server may write any number of digits.
    const int64_t count = entries.ToInt64();
    // An empty text, zero, a negative number and exactly 50 entries all end here with one page.
    if (count <= kListPageSize) {
        return 1;
    }
    constexpr int64_t kMostPages = std::numeric_limits<int32_t>::max();
    // Stopping at the largest int32_t here keeps both the cast and the added page below within
    // range.
    if (count / kListPageSize >= kMostPages) {
        return static_cast<int32_t>(kMostPages);
    }
    // A started page counts as a whole one: 100 entries give 2 + 0 = 2 pages, 101 give 2 + 1 = 3.
    return static_cast<int32_t>(count / kListPageSize + (count % kListPageSize != 0 ? 1 : 0));
}

namespace {

// "Page": how many entries answer a list's request, as a plain decimal number; empty when it is none.
Text matchingOf(const Text& page)
{
    // Nine digits at most, since 999999999 fits an int32_t and ten digits may not. Going through
    // the number also drops leading zeros: "007" gives "7", while "-5" and "12a" give an empty
    // text.
    const bool digits =
        !page.IsEmpty() && page.Length() <= 9
        && std::all_of(page.Units().begin(), page.Units().end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    return digits ? Text::FromInt(static_cast<int32_t>(page.ToInt64())) : Text();
}

} // namespace

DrugList ParseDrugList(const ServerReply& reply)
{
    DrugList list;
    const Text page = reply.json.GetString("Page").Trimmed();
    // Set before success is known, so a failed reply also has a page count of at least 1.
    list.pageCount = PageCountOf(page);
    list.ok = ReplySucceeded(reply);
    if (list.ok) {
        list.matching = matchingOf(page);
    }
    if (list.ok) {
        for (const Text& row : dataRows(reply)) {
            list.drugs.push_back(DrugItemFromJson(row));
        }
    }
    return list;
}

StockInSearch ParseStockInSearch(const ServerReply& reply)
{
    StockInSearch search;
    search.ok = ReplySucceeded(reply);
    if (search.ok) {
        search.rowTexts = dataRows(reply);
        // Each row text gets its drug, an empty one if it does not parse, so that rowTexts and
        // drugs share their indexes.
        for (const Text& row : search.rowTexts) {
            search.drugs.push_back(DrugItemFromJson(row));
        }
    }
    return search;
}

std::optional<DrugItem> ParseDrugDetail(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    // "data" is one drug and is not cut into rows. If it does not parse, the result is an empty
    // drug, not nullopt.
    return DrugItemFromJson(reply.json.GetString("data"));
}

ReceiptList ParseReceiptList(const ServerReply& reply)
{
    ReceiptList list;
    list.pageCount = PageCountOf(reply.json.GetString("Page"));
    list.ok = ReplySucceeded(reply);
    if (!list.ok) {
        return list;
    }
    list.matching = matchingOf(reply.json.GetString("Page").Trimmed());
    for (const Text& rowText : dataRows(reply)) {
        list.rows.push_back(ReadJsonRecord<ReceiptListRow>(rowText, kReceiptListFields));
    }
    return list;
}

ReceiptDetail ParseReceiptDetail(const ServerReply& reply)
{
    ReceiptDetail detail;
    detail.ok = ReplySucceeded(reply);
    if (!detail.ok) {
        return detail;
    }
    // The first piece is the header and the others are lines, so three pieces give a header and
    // two lines.
    const TextArray pieces = dataRows(reply);
    if (pieces.empty()) {
        return detail;
    }
    detail.hasHeader = true;
    // Reads into the existing detail, because a new record would lose `ok` and `hasHeader`. An
    // unreadable header leaves its texts empty, with hasHeader still true.
    ReadJsonFields<ReceiptDetail>(pieces[0], detail, kReceiptHeaderFields);
    for (size_t i = 1; i < pieces.size(); ++i) {
        detail.lines.push_back(ReadJsonRecord<ReceiptDetailLine>(pieces[i], kReceiptLineFields));
    }
    return detail;
}

// An empty id counts as a match. For receipt "12", a header without an id and lines "12" and ""
// pass, but one line "13" makes it false. A failed detail has no ids and passes as well, so this
// does not replace the check of `ok`.
bool ReceiptDetailIsOf(const ReceiptDetail& detail, const Text& receiptId)
{
    const auto named = [&](const Text& id) { return id.IsEmpty() || id == receiptId; };
    return named(detail.receiptId) && std::all_of(detail.lines.begin(), detail.lines.end(), [&](const auto& line) {
               return named(line.receiptId);
           });
}

Text ReplyState(const ServerReply& reply)
{
    return reply.parsed ? reply.json.GetString("state") : Text();
}
