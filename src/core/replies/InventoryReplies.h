#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <cstdint>
#include <optional>
#include <vector>

// One herb or drug of the catalogue as the inventory replies carry it and the drug form sends it. Every value is
// a text as it travels; a missing member reads as empty.
struct DrugItem
{
    Text herbid;
    Text name;
    Text acronym;
    Text drugType;
    Text specifications;
    Text saleUnit;
    Text origin;
    Text effect;
    Text ausage;
    Text lossRate;
    Text supplierId;
    Text external;
    Text pricingMethod;
    Text markupPercentage;
    Text purchasePrice;
    Text salePrice;
    Text stockQuantity;
    Text productionDate;
    Text expirationDate;
    Text storageConditions;

    friend bool operator==(const DrugItem&, const DrugItem&) = default;
};

// The drug of one row text; a row that does not parse gives an empty drug.
DrugItem DrugItemFromJson(const Text& rowText);
// The compact JSON text of the drug as the form sends it; "pricing_method" is left out while it is empty.
Text DrugItemToJson(const DrugItem& item);

// Both paged lists hold 50 entries a page and carry the number of matching entries in "Page".
constexpr int32_t kListPageSize = 50;
// The pager's page count for a number of entries: at least one page, and 50 entries fill exactly one.
int32_t PageCountOf(const Text& entries);

// The drug catalogue page, "outpatient_6001". `ok` is false when "state" is not "1": the list is then emptied.
struct DrugList
{
    int32_t pageCount = 1;
    // "Page": how many drugs answer the request, in decimal; empty when the reply gives no such number.
    Text matching;
    bool ok = false;
    std::vector<DrugItem> drugs;
};
DrugList ParseDrugList(const ServerReply& reply);

// The stock-in drug search, "outpatient_6003": the row texts (the search's row cache) and their drugs.
struct StockInSearch
{
    bool ok = false;
    TextArray rowTexts;
    std::vector<DrugItem> drugs;
};
StockInSearch ParseStockInSearch(const ServerReply& reply);

// The drug of the detail reply, "outpatient_6006"; nothing when "state" is not "1".
std::optional<DrugItem> ParseDrugDetail(const ServerReply& reply);

// One stored purchase receipt of the receipt list, "outpatient_6008", shown as received.
struct ReceiptListRow
{
    Text purchaseReceiptId;
    Text status;
    Text type;
    Text supplier;
    Text itemCode;
    Text inboundQuantity;
    Text totalAmount;
    Text operatorId;
    Text receiptDate;
};
struct ReceiptList
{
    int32_t pageCount = 1;
    // "Page": how many receipts answer the request, in decimal; empty when the reply gives no such number.
    Text matching;
    bool ok = false;
    std::vector<ReceiptListRow> rows;
};
ReceiptList ParseReceiptList(const ServerReply& reply);

// One receipt with its lines, "outpatient_6009". The header and each line may name the receipt they belong to
// ("id"); none has to.
struct ReceiptDetailLine
{
    Text receiptId;
    Text herbid;
    Text name;
    Text salePrice;
    Text inboundQty;
    Text inboundUnitPrice;
    Text inboundAmount;
    Text stockQuantity;
};
struct ReceiptDetail
{
    bool ok = false;
    // False when a successful reply carried no piece at all: the header controls keep what they show.
    bool hasHeader = false;
    Text receiptId;
    Text supplier;
    Text operatorId;
    Text orderRemark;
    Text deliveryNoteNumber;
    std::vector<ReceiptDetailLine> lines;
};
ReceiptDetail ParseReceiptDetail(const ServerReply& reply);
// Whether the detail is that of receipt `receiptId`: neither its header nor a line names another receipt.
bool ReceiptDetailIsOf(const ReceiptDetail& detail, const Text& receiptId);

// The outcome of the drug and stock-in replies ("outpatient_6000", 6002, 6004, 6005, 6007): their "state" text,
// empty for a reply that did not parse.
Text ReplyState(const ServerReply& reply);
