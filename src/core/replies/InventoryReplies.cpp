#include "core/replies/InventoryReplies.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"

#include <algorithm>
#include <limits>

namespace {

// Receipt and catalogue rows are joined by CR LF.
const Text kRowSeparators("\r\n");

bool succeeded(const ServerReply& reply)
{
    return reply.parsed && reply.json.GetString("state") == Text("1");
}

} // namespace

DrugItem DrugItemFromJson(const Text& rowText)
{
    JsonObject row;
    if (!row.Parse(rowText)) {
        return {};
    }
    DrugItem item;
    item.herbid = row.GetString("herbid");
    item.name = row.GetString("name");
    item.acronym = row.GetString("acronym");
    item.drugType = row.GetString("drug_type");
    item.specifications = row.GetString("specifications");
    item.saleUnit = row.GetString("sale_unit");
    item.origin = row.GetString("origin");
    item.effect = row.GetString("effect");
    item.ausage = row.GetString("ausage");
    item.lossRate = row.GetString("loss_rate");
    item.supplierId = row.GetString("supplier_id");
    item.external = row.GetString("external");
    item.pricingMethod = row.GetString("pricing_method");
    item.markupPercentage = row.GetString("markup_percentage");
    item.purchasePrice = row.GetString("purchase_price");
    item.salePrice = row.GetString("sale_price");
    item.stockQuantity = row.GetString("stock_quantity");
    item.productionDate = row.GetString("production_date");
    item.expirationDate = row.GetString("expiration_date");
    item.storageConditions = row.GetString("storgae_conditions");
    return item;
}

Text DrugItemToJson(const DrugItem& item)
{
    JsonObject object;
    object.SetString("herbid", item.herbid);
    object.SetString("name", item.name);
    object.SetString("acronym", item.acronym);
    object.SetString("drug_type", item.drugType);
    object.SetString("specifications", item.specifications);
    object.SetString("sale_unit", item.saleUnit);
    object.SetString("origin", item.origin);
    object.SetString("effect", item.effect);
    object.SetString("ausage", item.ausage);
    object.SetString("loss_rate", item.lossRate);
    object.SetString("supplier_id", item.supplierId);
    object.SetString("external", item.external);
    if (!item.pricingMethod.IsEmpty()) {
        object.SetString("pricing_method", item.pricingMethod);
    }
    object.SetString("markup_percentage", item.markupPercentage);
    object.SetString("purchase_price", item.purchasePrice);
    object.SetString("sale_price", item.salePrice);
    object.SetString("stock_quantity", item.stockQuantity);
    object.SetString("production_date", item.productionDate);
    object.SetString("expiration_date", item.expirationDate);
    // The key is spelled so on the wire.
    object.SetString("storgae_conditions", item.storageConditions);
    return object.ToText();
}

int32_t PageCountOf(const Text& entries)
{
    // The count is checked before any arithmetic: a server may write any number of digits.
    const int64_t count = entries.ToInt64();
    if (count <= kListPageSize) {
        return 1;
    }
    constexpr int64_t kMostPages = std::numeric_limits<int32_t>::max();
    if (count / kListPageSize >= kMostPages) {
        return static_cast<int32_t>(kMostPages);
    }
    return static_cast<int32_t>(count / kListPageSize + (count % kListPageSize != 0 ? 1 : 0));
}

DrugList ParseDrugList(const ServerReply& reply)
{
    DrugList list;
    const Text page = reply.json.GetString("Page").Trimmed();
    list.pageCount = PageCountOf(page);
    list.ok = succeeded(reply);
    const bool digits =
        !page.IsEmpty() && page.Length() <= 9
        && std::all_of(page.Units().begin(), page.Units().end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (list.ok && digits) {
        list.matching = Text::FromInt(static_cast<int32_t>(page.ToInt64()));
    }
    if (list.ok) {
        for (const Text& row : RowSplitter::Split(reply.json.GetString("data"), kRowSeparators)) {
            list.drugs.push_back(DrugItemFromJson(row));
        }
    }
    return list;
}

StockInSearch ParseStockInSearch(const ServerReply& reply)
{
    StockInSearch search;
    search.ok = succeeded(reply);
    if (search.ok) {
        search.rowTexts = RowSplitter::Split(reply.json.GetString("data"), kRowSeparators);
        for (const Text& row : search.rowTexts) {
            search.drugs.push_back(DrugItemFromJson(row));
        }
    }
    return search;
}

std::optional<DrugItem> ParseDrugDetail(const ServerReply& reply)
{
    if (!succeeded(reply)) {
        return std::nullopt;
    }
    return DrugItemFromJson(reply.json.GetString("data"));
}

ReceiptList ParseReceiptList(const ServerReply& reply)
{
    ReceiptList list;
    list.pageCount = PageCountOf(reply.json.GetString("Page"));
    list.ok = succeeded(reply);
    if (!list.ok) {
        return list;
    }
    for (const Text& rowText : RowSplitter::Split(reply.json.GetString("data"), kRowSeparators)) {
        JsonObject row;
        ReceiptListRow entry;
        if (row.Parse(rowText)) {
            entry.purchaseReceiptId = row.GetString("purchase_receipt_ID");
            entry.status = row.GetString("status");
            entry.type = row.GetString("type");
            entry.supplier = row.GetString("Supplier");
            entry.itemCode = row.GetString("item_code");
            entry.inboundQuantity = row.GetString("inbound_quantity");
            entry.totalAmount = row.GetString("total_amount");
            entry.operatorId = row.GetString("operator_id");
            entry.receiptDate = row.GetString("receipt_date");
        }
        list.rows.push_back(entry);
    }
    return list;
}

ReceiptDetail ParseReceiptDetail(const ServerReply& reply)
{
    ReceiptDetail detail;
    detail.ok = succeeded(reply);
    if (!detail.ok) {
        return detail;
    }
    const TextArray pieces = RowSplitter::Split(reply.json.GetString("data"), kRowSeparators);
    if (pieces.empty()) {
        return detail;
    }
    detail.hasHeader = true;
    JsonObject header;
    if (header.Parse(pieces[0])) {
        detail.supplier = header.GetString("Supplier");
        detail.operatorId = header.GetString("operator_id");
        detail.orderRemark = header.GetString("order_remark");
        detail.deliveryNoteNumber = header.GetString("delivery_note_number");
    }
    for (size_t i = 1; i < pieces.size(); ++i) {
        JsonObject piece;
        ReceiptDetailLine line;
        if (piece.Parse(pieces[i])) {
            line.herbid = piece.GetString("herbid");
            line.name = piece.GetString("name");
            line.salePrice = piece.GetString("sale_price");
            line.inboundQty = piece.GetString("inbound_qty");
            line.inboundUnitPrice = piece.GetString("inbound_unit_price");
            line.inboundAmount = piece.GetString("inbound_amount");
            line.stockQuantity = piece.GetString("stock_quantity");
        }
        detail.lines.push_back(line);
    }
    return detail;
}

Text ReplyState(const ServerReply& reply)
{
    return reply.parsed ? reply.json.GetString("state") : Text();
}
