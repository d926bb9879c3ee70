/*
 * Works out a stock-in line and its totals from the grid's texts, and writes the booking data from
 * those texts. RepriceReceiptLine rewrites one line's cells after an edit, ComputeReceiptTotals
 * sums the cells into labels, and BuildReceiptText takes both apart again. No figures are kept in
 * between, so the "(+" suffix and the colon in the labels are a format these functions share:
 * changing how one writes them breaks how another reads them.
 */
#include "core/StockInReceipt.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "core/TypedAmount.h"

#include <optional>

namespace {

double number(const Text& text)
{
    return Number::ParseLeading(text);
}

Text before(const Text& text, const Text& marker)
{
    const size_t at = text.Find(marker);
    // Without the marker the whole text counts as lying before it, so a stock cell that has no
    // suffix yet is read as it stands.
    return at == Text::npos ? text : text.Left(at);
}

Text after(const Text& text, const Text& marker)
{
    const size_t at = text.Find(marker);
    return at == Text::npos ? Text() : text.Mid(at + marker.Length());
}

Text between(const Text& text, const Text& left, const Text& right)
{
    const size_t start = text.Find(left);
    if (start == Text::npos) {
        return Text();
    }
    const size_t from = start + left.Length();
    const size_t end = text.Find(right, from);
    // Without a closing marker the rest of the text is taken; without an opening one the result is
    // empty.
    return text.Mid(from, end == Text::npos ? Text::npos : end - from);
}

} // namespace

void RepriceReceiptLine(ReceiptLineCells& line, ReceiptCell edited, const Text& typed)
{
    if (edited == ReceiptCell::Quantity) {
        line.quantity = typed;
    } else {
        line.purchasePrice = typed;
    }
    // Drops the suffix of an earlier edit, so the added quantity is not counted as stock already
    // there.
    const Text baseStock = before(line.stock, "(");
    const double stock = number(baseStock);
    // The line is worked out from its quantity and price as 确认入库 reads them: a text it refuses ("1e3", "50。5", a
    // full-width digit) gives no figure, neither the stock it adds nor an amount nor a price worked out from them.
    const std::optional<double> quantity = TypedAmount::ReadQuantity(line.quantity, TypedAmount::EmptyIs::Allowed);
    const std::optional<double> purchasePrice =
        TypedAmount::ReadMoney(line.purchasePrice, TypedAmount::EmptyIs::Allowed);
    const bool markedUp = line.pricingMethod == Text("进价加成") && number(line.markup) > 0.0;
    // The flag is only read here. Once the price has been filled the cell is no longer empty, so
    // the caller must have set the flag for the price to go on following the line.
    const bool deskPriced =
        line.pricingMethod == Text("固定售价") && (line.salePrice.IsEmpty() || line.salePriceFilledByDesk);
    // Editing a line again replaces its suffix instead of stacking a second one.
    line.stock = quantity ? baseStock + Text("(+")
                                + (edited == ReceiptCell::Quantity ? typed : Text::FromDouble(*quantity)) + Text(")")
                          : baseStock;
    if (!quantity || !purchasePrice) {
        line.amount = Text();
        // Only a price this function works out is blanked; a fixed price the drug came with stays.
        if (markedUp || deskPriced) {
            line.salePrice = Text();
        }
        return;
    }
    // The quantity is in grams and the price per kilogram, hence the division by 1000.
    const double amount = Number::Round(*purchasePrice * (*quantity / 1000.0), 2);
    line.amount = TypedAmount::Figure(amount, 2);

    const int32_t units = Number::ToInteger(stock + *quantity);
    const double oldCost = number(line.oldCost);
    // Value of the old stock plus this line's amount, spread over all the grams. The amount is
    // read back from its cell, so the average agrees with the rounded figure on display.
    const double averageCost =
        units > 0 ? Number::Round(number(line.amount) + stock * oldCost, 2) / static_cast<double>(units) : oldCost;
    if (markedUp) {
        line.salePrice = TypedAmount::Figure(number(line.markup) * averageCost, 5);
    } else if (deskPriced) {
        line.salePrice = TypedAmount::Figure(averageCost, 5);
    }
}

ReceiptTotals ComputeReceiptTotals(const std::vector<ReceiptLineAmounts>& lines)
{
    // A total is worked out only from lines 确认入库 would take: one quantity or price it refuses leaves it unknown.
    std::optional<double> quantity = 0.0;
    std::optional<double> amount = 0.0;
    for (const ReceiptLineAmounts& line : lines) {
        const std::optional<double> lineQuantity =
            TypedAmount::ReadQuantity(line.quantity, TypedAmount::EmptyIs::Allowed);
        const bool priced = TypedAmount::ReadMoney(line.purchasePrice, TypedAmount::EmptyIs::Allowed).has_value();
        if (!lineQuantity) {
            // Once reset, a total stays unknown, because later lines add only to a total that
            // still has a value.
            quantity.reset();
        } else if (quantity) {
            *quantity += *lineQuantity;
        }
        // The amount depends on both cells, so either refusal makes it unknown, while a refused
        // price leaves the quantity total standing.
        if (!lineQuantity || !priced) {
            amount.reset();
        } else if (amount) {
            *amount += number(line.amount);
        }
    }
    const Text unknown("-");
    ReceiptTotals totals;
    totals.kinds = Text("品种：") + Text::FromInt(static_cast<int32_t>(lines.size()));
    totals.quantity = Text("数量：") + (quantity ? TypedAmount::Figure(*quantity, 2) : unknown);
    totals.amount = Text("入库单总金额：") + (amount ? TypedAmount::Figure(*amount, 2) + Text(" 元") : unknown);
    return totals;
}

Text BuildReceiptText(const ReceiptHeaderFields& header, const std::vector<ReceiptLineFields>& lines)
{
    const Text colon("：");
    const Text lineEnd("\r\n");
    JsonObject object;
    // Takes what follows the full-width colon that ComputeReceiptTotals writes: "品种：3" is sent as
    // "3". A label without that colon is sent as an empty string.
    object.SetString("item_type", after(header.kindsLabel, colon));
    object.SetString("inbound_quantity", after(header.quantityLabel, colon));
    // The amount goes as the label shows it, with its currency ("36.00 元").
    object.SetString("inbound_total_amount", after(header.amountLabel, colon));
    object.SetString("type", "采购入库");
    object.SetString("Supplier", header.supplier);
    object.SetString("delivery_note_number", header.deliveryNoteNumber);
    object.SetString("order_remark", header.orderRemark);
    object.SetString("operator_id", header.operatorId);
    Text data = object.ToText() + lineEnd;
    for (const ReceiptLineFields& line : lines) {
        JsonObject row;
        row.SetString("herbid", line.herbid);
        row.SetString("name", line.name);
        row.SetString("sale_price", line.salePrice);
        row.SetString("inbound_qty", line.quantity);
        // Entered per kilogram; the catalogue keeps prices per gram.
        row.SetString("inbound_unit_price",
                      Text::FromNumberFixed(Number::Round(number(line.purchasePrice) / 1000.0, 5), 5));
        row.SetString("inbound_amount", line.amount);
        // Adds up the two parts of the stock display: "1000(+500)" is sent as "1500.00".
        const double stockAfter = number(before(line.stock, "(")) + number(between(line.stock, "+", ")"));
        row.SetString("stock_quantity", Text::FromNumberFixed(stockAfter, 2));
        data += row.ToText() + lineEnd;
    }
    return data;
}
