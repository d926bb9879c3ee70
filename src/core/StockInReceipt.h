#pragma once

#include "common/Text.h"

#include <vector>

// The arithmetic of a stock-in receipt as it is entered line by line: quantities in grams, purchase prices per
// kilogram, the catalogue's prices per gram. The grid's cells are the receipt's only store; these functions take
// and give the cells' texts.

// The cells of one receipt line that the entry reads or rewrites.
struct ReceiptLineCells
{
    Text salePrice;     // "售价", per gram
    Text quantity;      // "数量", grams
    Text purchasePrice; // "进价", per kilogram
    Text amount;        // "金额"
    Text stock;         // "当前库存": the stock before the receipt, then "(+" quantity ")"
    Text oldCost;       // "旧成本", per gram
    Text pricingMethod; // "定价方式": "进价加成" or "固定售价"
    Text markup;        // "加成百分比", a factor
    // The drug came without a sale price and "售价" is the desk's: under "固定售价" it follows the line's quantity and
    // price as they stand, never the half-typed figures of the first key.
    bool salePriceFilledByDesk = false;
};

enum class ReceiptCell
{
    Quantity,
    PurchasePrice,
};

// Writes `typed` into the edited cell and works out the line again: its amount, its stock display and, by its
// pricing method, its sale price; from a quantity or price the booking refuses, none of them (an empty cell is
// nothing typed yet, zero). A fixed sale price the drug came with stays; one the desk fills is worked out from
// the whole entry on every edit. Without stock after the entry (zero or less) the average cost is the old cost,
// so nothing is divided by zero; a markup of zero or less leaves the sale price as it is.
void RepriceReceiptLine(ReceiptLineCells& line, ReceiptCell edited, const Text& typed);

// The three totals labels of the stock-in window, from every line's quantity and amount cells: "-" for a total of
// which a line's quantity or price is a text the booking refuses.
struct ReceiptTotals
{
    Text kinds;
    Text quantity;
    Text amount;
};
struct ReceiptLineAmounts
{
    Text quantity;
    Text amount;
    // "进价": a line whose price 确认入库 refuses adds no amount to the total.
    Text purchasePrice{};
};
ReceiptTotals ComputeReceiptTotals(const std::vector<ReceiptLineAmounts>& lines);

// The header of a receipt as the stock-in window shows it.
struct ReceiptHeaderFields
{
    Text kindsLabel;
    Text quantityLabel;
    Text amountLabel;
    Text supplier;
    Text deliveryNoteNumber;
    Text orderRemark;
    Text operatorId;
};
// One line as its grid row shows it.
struct ReceiptLineFields
{
    Text herbid;
    Text name;
    Text salePrice;
    Text quantity;
    Text purchasePrice;
    Text amount;
    Text stock;
};

// The "data" of the booking request: the header's JSON text, then one per line, each followed by CR LF.
Text BuildReceiptText(const ReceiptHeaderFields& header, const std::vector<ReceiptLineFields>& lines);
