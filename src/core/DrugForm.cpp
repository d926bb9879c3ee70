/*
 * Converts a drug between the texts the form shows and those the server exchanges, and works out
 * the dates and prices the form fills in. ToSent checks the figures, then the dates, and only then
 * converts a copy; ToShown turns prices and dates back. A typed date passes through ParseDateBox
 * and LocalMidnightUnixSeconds, a received one through DateBoxFromReceived and FormatDateBox.
 * Nothing is kept between calls, but the date conversions depend on the process's time zone, so
 * both directions must run under the same one to give the same day.
 */
#include "core/DrugForm.h"

#include "common/Number.h"
#include "core/TypedAmount.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace DrugForm {

namespace {

// False as well when no unit is left at `from`, so an empty text or a lone minus does not pass as
// a number.
bool allDigits(const std::u16string& units, size_t from)
{
    if (from >= units.size()) {
        return false;
    }
    for (size_t i = from; i < units.size(); ++i) {
        if (units[i] < u'0' || units[i] > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::chrono::year_month_day> ParseDateBox(const Text& text)
{
    // Three groups of digits; each separator one of - . / 年 月 日, and nothing else in the text.
    int parts[3] = {0, 0, 0};
    int count = 0;
    bool inDigits = false;
    const Text trimmed = text.Trimmed();
    for (const char16_t unit : trimmed.Units()) {
        if (unit >= u'0' && unit <= u'9') {
            // The first digit after a separator opens a new group, and a fourth group refuses the
            // text. So `count` is 1 to 3 wherever it indexes `parts` below.
            if (!inDigits) {
                if (count == 3) {
                    return std::nullopt;
                }
                ++count;
                inDigits = true;
            }
            int& part = parts[count - 1];
            // Tested before the multiplication so that the int cannot overflow: 99999 may still
            // grow to 999999, but 100000 takes no further digit.
            if (part > 99999) {
                return std::nullopt;
            }
            part = part * 10 + (unit - u'0');
            continue;
        }
        const bool separator =
            unit == u'-' || unit == u'.' || unit == u'/' || unit == u'年' || unit == u'月' || unit == u'日';
        // A separator has to close a group: "2025--1-2" and a leading "-" are refused, while one
        // after the third group passes, as 日 does in "2025年01月02日".
        if (!separator || !inDigits) {
            return std::nullopt;
        }
        inDigits = false;
    }
    if (count != 3 || parts[0] < kFirstYear || parts[0] > kLastYear) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(parts[0]),
                                           std::chrono::month(static_cast<unsigned>(parts[1])),
                                           std::chrono::day(static_cast<unsigned>(parts[2]))};
    // Three groups and a year in range are not yet a date: 2025-02-30 gets this far and is refused
    // here.
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

Text FormatDateBox(std::chrono::year_month_day date)
{
    // With a four-digit year the text takes 17 bytes in UTF-8, three for each of the Chinese
    // characters, and the closing zero.
    char buffer[32];
    std::snprintf(buffer,
                  sizeof buffer,
                  "%04d年%02u月%02u日",
                  static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return Text::FromUtf8(buffer);
}

int64_t LocalMidnightUnixSeconds(std::chrono::year_month_day date)
{
    // std::tm counts years from 1900 and months from 0, so 2 January 2025 goes in as 125, 0, 2;
    // under UTC+8 it gives 1735747200.
    std::tm local{};
    local.tm_year = static_cast<int>(date.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    // Lets mktime find out whether summer time holds on that day; a fixed 0 would put midnight an
    // hour off in summer where clocks change.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

Text DateBoxFromReceived(const Text& received)
{
    const std::u16string& units = received.Units();
    const size_t first = !units.empty() && units[0] == u'-' ? 1 : 0;
    // The limit of 13 units includes the minus. A longer text, or one already written as a date,
    // goes back unchanged.
    if (!allDigits(units, first) || units.size() > 13) {
        return received;
    }
    const auto seconds = static_cast<std::time_t>(received.ToInt64());
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return received;
    }
    return FormatDateBox(std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                                     std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

std::chrono::year_month_day ThreeYearsLater(std::chrono::year_month_day date)
{
    const std::chrono::year year = date.year() + std::chrono::years(3);
    // The day is capped at the length of the target month: 29 February 2024 becomes 28 February
    // 2027. Other dates keep their day, since only February varies in length.
    const std::chrono::day last = std::chrono::year_month_day_last(year / date.month() / std::chrono::last).day();
    return {year, date.month(), date.day() > last ? last : date.day()};
}

std::chrono::year_month_day LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {std::chrono::year(local.tm_year + 1900),
            std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
            std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

Text ShownPrice(const Text& perGram)
{
    // Two decimals per 1000 g match the five per gram that SentPrice writes: 0.01234 shows as
    // 12.34 and is sent as 0.01234 again.
    return Text::FromNumberFixed(Number::ParseLeading(perGram) * 1000.0, 2);
}

Text SentPrice(const Text& perKilogram)
{
    // Returned before any number is read, so an empty box does not turn into a price.
    if (perKilogram.IsEmpty()) {
        return Text();
    }
    return Text::FromNumberFixed(Number::Round(Number::ParseLeading(perKilogram) / 1000.0, 5), 5);
}

Text MarkupPrice(const Text& cost, const Text& markup)
{
    // Read as the save reads the two boxes: from a text it refuses there is no price.
    const std::optional<double> costTaken = TypedAmount::ReadMoney(cost, TypedAmount::EmptyIs::Allowed);
    const std::optional<double> markupTaken = TypedAmount::ReadNumber(markup, TypedAmount::EmptyIs::Allowed);
    // An absent value means a refused text, not an empty box, which is allowed here and makes the
    // product 0. A cost of 12.50 with a markup of 1.3 gives 16.25.
    if (!costTaken || !markupTaken) {
        return Text();
    }
    return TypedAmount::Figure(Number::Round(*markupTaken * *costTaken, 2), 2);
}

std::optional<DrugItem> ToSent(const DrugItem& shown, Text* refusal)
{
    using TypedAmount::EmptyIs;
    // The prices per 1000 g are money, which per gram keeps its five decimals exactly.
    const struct
    {
        const char* box;
        const Text& typed;
        EmptyIs empty;
        std::optional<Text> (*refusal)(const Text&, const Text&, EmptyIs);
    } numbers[] = {
        {"损耗率", shown.lossRate, EmptyIs::Allowed, TypedAmount::Refusal},
        {"加成倍数", shown.markupPercentage, EmptyIs::Allowed, TypedAmount::Refusal},
        {"成本价格", shown.purchasePrice, EmptyIs::Refused, TypedAmount::MoneyRefusal},
        {"零售价格", shown.salePrice, EmptyIs::Refused, TypedAmount::MoneyRefusal},
        {"当前库存", shown.stockQuantity, EmptyIs::Allowed, TypedAmount::QuantityRefusal},
    };
    // A refusal function returns the notice to show, or nothing when it accepts the text. The
    // order of the table decides which notice the person sees first, as the loop stops at the
    // first refusal.
    for (const auto& number : numbers) {
        if (const std::optional<Text> notice = number.refusal(Text(number.box), number.typed, number.empty)) {
            if (refusal != nullptr) {
                *refusal = *notice;
            }
            return std::nullopt;
        }
    }
    const auto produced = ParseDateBox(shown.productionDate);
    const auto expires = ParseDateBox(shown.expirationDate);
    if (!produced || !expires) {
        if (refusal != nullptr) {
            *refusal = Text(!produced ? "请输入正确的生产日期（例如2025年01月02日）！"
                                      : "请输入正确的有效期至（例如2028年01月02日）！");
        }
        return std::nullopt;
    }
    // Starts from a full copy so that the fields not converted below travel as they were typed.
    // The conversions read from `shown`, so no value is converted twice.
    DrugItem sent = shown;
    sent.purchasePrice = SentPrice(shown.purchasePrice);
    sent.salePrice = SentPrice(shown.salePrice);
    sent.lossRate = TypedAmount::Value(shown.lossRate);
    sent.markupPercentage = TypedAmount::Value(shown.markupPercentage);
    sent.stockQuantity = TypedAmount::Value(shown.stockQuantity);
    // Only the stock gets a zero in place of an empty text; the loss rate and markup go as
    // TypedAmount::Value leaves them.
    if (sent.stockQuantity.IsEmpty()) {
        sent.stockQuantity = Text("0");
    }
    sent.productionDate = Text::FromUtf8(std::to_string(LocalMidnightUnixSeconds(*produced)));
    sent.expirationDate = Text::FromUtf8(std::to_string(LocalMidnightUnixSeconds(*expires)));
    return sent;
}

DrugItem ToShown(const DrugItem& received)
{
    // Loss rate, markup and stock stay as received; only the prices and dates differ between wire
    // and screen.
    DrugItem shown = received;
    shown.purchasePrice = ShownPrice(received.purchasePrice);
    shown.salePrice = ShownPrice(received.salePrice);
    shown.productionDate = DateBoxFromReceived(received.productionDate);
    shown.expirationDate = DateBoxFromReceived(received.expirationDate);
    return shown;
}

} // namespace DrugForm
