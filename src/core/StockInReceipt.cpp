#include "core/StockInReceipt.h"

#include "common/JsonObject.h"
#include "common/Number.h"

namespace {

double number(const Text& text)
{
    return Number::ParseLeading(text);
}

Text before(const Text& text, const Text& marker)
{
    const size_t at = text.Find(marker);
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
    const Text baseStock = before(line.stock, "(");
    const double stock = number(baseStock);
    const double quantity = number(line.quantity);
    // Editing a line again replaces its suffix instead of stacking a second one.
    const Text shownQuantity = edited == ReceiptCell::Quantity ? typed : Text::FromDouble(quantity);
    line.stock = baseStock + Text("(+") + shownQuantity + Text(")");

    const double amount = Number::Round(number(line.purchasePrice) * (quantity / 1000.0), 2);
    line.amount = Text::FromNumberFixed(amount, 2);

    const int32_t units = Number::ToInteger(stock + quantity);
    const double oldCost = number(line.oldCost);
    const double averageCost =
        units > 0 ? Number::Round(number(line.amount) + stock * oldCost, 2) / static_cast<double>(units) : oldCost;
    if (line.pricingMethod == Text("进价加成")) {
        const double markup = number(line.markup);
        if (markup > 0.0) {
            line.salePrice = Text::FromNumberFixed(markup * averageCost, 5);
        }
    } else if (line.pricingMethod == Text("固定售价") && (line.salePrice.IsEmpty() || line.salePriceFilledByDesk)) {
        line.salePrice = Text::FromNumberFixed(averageCost, 5);
    }
}

ReceiptTotals ComputeReceiptTotals(const std::vector<ReceiptLineAmounts>& lines)
{
    double quantity = 0.0;
    double amount = 0.0;
    for (const ReceiptLineAmounts& line : lines) {
        quantity += number(line.quantity);
        amount += number(line.amount);
    }
    ReceiptTotals totals;
    totals.kinds = Text("品种：") + Text::FromInt(static_cast<int32_t>(lines.size()));
    totals.quantity = Text("数量：") + Text::FromNumberFixed(quantity, 2);
    totals.amount = Text("入库单总金额：") + Text::FromNumberFixed(amount, 2) + Text(" 元");
    return totals;
}

Text BuildReceiptText(const ReceiptHeaderFields& header, const std::vector<ReceiptLineFields>& lines)
{
    const Text colon("：");
    const Text lineEnd("\r\n");
    JsonObject object;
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
        const double stockAfter = number(before(line.stock, "(")) + number(between(line.stock, "+", ")"));
        row.SetString("stock_quantity", Text::FromNumberFixed(stockAfter, 2));
        data += row.ToText() + lineEnd;
    }
    return data;
}
