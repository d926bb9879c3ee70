#pragma once

#include "common/Text.h"
#include "core/replies/InventoryReplies.h"

#include <chrono>
#include <cstdint>
#include <optional>

// What the drug form shows and sends beside its plain texts: prices per 1000 g on screen and per gram on the
// wire, dates as "%Y年%m月%d日" on screen and as Unix seconds (local midnight) on the wire.
namespace DrugForm {

// The dates the form accepts: the range of its calendar.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 3000;

// "2025年01月02日", "2025-1-2", "2025.01.02" or "2025/1/2"; nothing for a text that is not such a date or lies
// outside the calendar's range.
std::optional<std::chrono::year_month_day> ParseDateBox(const Text& text);
Text FormatDateBox(std::chrono::year_month_day date);
// The local midnight of the day, in Unix seconds.
int64_t LocalMidnightUnixSeconds(std::chrono::year_month_day date);
// A date box's text for a date received from the server: Unix seconds become the local date; any other text is
// shown as received.
Text DateBoxFromReceived(const Text& received);
// The same month and day three years later; 29 February becomes 28 February.
std::chrono::year_month_day ThreeYearsLater(std::chrono::year_month_day date);
// Today's local date.
std::chrono::year_month_day LocalToday();

// A catalogue price per gram as the form shows it: per 1000 g with two decimals.
Text ShownPrice(const Text& perGram);
// A price typed per 1000 g as the catalogue keeps it: per gram with five decimals. An empty box stays empty.
Text SentPrice(const Text& perKilogram);
// The retail price per 1000 g under 进价加成: the cost per 1000 g times the markup, to the cent; an empty box counts
// as 0, and a text the save refuses in either box gives no price (empty).
Text MarkupPrice(const Text& cost, const Text& markup);

// The drug as the form sends it, from the drug as the form shows it: prices per gram, dates in Unix seconds and
// an empty stock as "0". Nothing, with the notice to show, when a box of a figure (loss rate, markup, the two
// prices, stock) holds no number of zero or more, a price is no figure of money or the stock no stock quantity,
// a price box is empty, or a date box does not read as a date.
std::optional<DrugItem> ToSent(const DrugItem& shown, Text* refusal);
// The drug as the form shows it, from the detail reply's drug.
DrugItem ToShown(const DrugItem& received);

} // namespace DrugForm
