/*
 * Checks the conversions between a drug as the form shows it and as it is sent. Dates are written
 * texts on the form and Unix seconds of local midnight when sent; prices are per 1000 g on the
 * form and per gram when sent, a factor of 1000. The date and price helpers are tested alone
 * first, then through ToSent, which converts a whole drug or gives the refusal for a box, and
 * ToShown, which goes the other way. Expected seconds come from LocalMidnightUnixSeconds, so the
 * results do not depend on the machine's time zone.
 */
#include "core/DrugForm.h"

#include "common/JsonObject.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace std::chrono;

TEST(DrugFormDates, DateBoxesReadInEveryWrittenForm)
{
    const year_month_day expected{year(2025), month(1), day(2)};
    // Leading zeros are optional, three separators are accepted besides the Chinese form, and
    // spaces around the text are ignored.
    for (const char* text : {"2025年01月02日", "2025年1月2日", "2025-01-02", "2025.1.2", "2025/01/02", " 2025-1-2 "}) {
        SCOPED_TRACE(text);
        const auto date = DrugForm::ParseDateBox(Text(text));
        // ASSERT leaves the test here, so the empty optional is not dereferenced below.
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(*date, expected);
    }
}

TEST(DrugFormDates, TextsThatAreNoDateOrOutOfRangeAreRefused)
{
    // The refusals cover different rules: the day must exist in its month, the year must lie from
    // 1970 to 3000, there must be exactly three parts with a known separator, and a bare number is
    // no date. The last year is too large for 32 bits and must be refused, not wrapped into range.
    for (const char* text : {"",
                             "生产日期",
                             "2025-02-30",
                             "2025-13-01",
                             "2025-00-10",
                             "1969-12-31",
                             "3001-01-01",
                             "2025-01",
                             "2025-01-02-03",
                             "2025x01x02",
                             "1780502400",
                             "99999999999999-01-01"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DrugForm::ParseDateBox(Text(text)).has_value());
    }
    // Both ends of the accepted range are inclusive.
    EXPECT_TRUE(DrugForm::ParseDateBox(Text("1970-01-01")).has_value());
    EXPECT_TRUE(DrugForm::ParseDateBox(Text("3000-12-31")).has_value());
}

TEST(DrugFormDates, UnixSecondsReceivedAreShownAsTheDateTheyWereSentFor)
{
    const year_month_day date{year(2026), month(12), day(17)};
    const int64_t seconds = DrugForm::LocalMidnightUnixSeconds(date);
    EXPECT_EQ(DrugForm::DateBoxFromReceived(Text::FromUtf8(std::to_string(seconds))), Text("2026年12月17日"));
    // Display dates and other texts are shown as received.
    EXPECT_EQ(DrugForm::DateBoxFromReceived(Text("2026年12月17日")), Text("2026年12月17日"));
    // An empty date stays empty; it is not read as second 0, which would show a date in 1970.
    EXPECT_EQ(DrugForm::DateBoxFromReceived(Text()), Text());
}

TEST(DrugFormDates, ThreeYearsLaterKeepsTheDayOrTheLastOfFebruary)
{
    // 2027 is no leap year, so 29 February has no counterpart and falls back to the 28th.
    EXPECT_EQ(DrugForm::ThreeYearsLater(year_month_day{year(2024), month(2), day(29)}),
              (year_month_day{year(2027), month(2), day(28)}));
    EXPECT_EQ(DrugForm::ThreeYearsLater(year_month_day{year(2025), month(3), day(5)}),
              (year_month_day{year(2028), month(3), day(5)}));
    EXPECT_EQ(DrugForm::FormatDateBox(year_month_day{year(2025), month(3), day(5)}), Text("2025年03月05日"));
}

TEST(DrugFormPrices, ShownAndSentPricesAreInverses)
{
    struct Case
    {
        const char* perGram;
        const char* shown;
    };
    // 0.05 per gram times 1000 is shown as 50.00. An empty price is shown as zero.
    for (const Case c : {Case{"0.05", "50.00"}, Case{"0", "0.00"}, Case{"", "0.00"}, Case{"0.0123", "12.30"}}) {
        SCOPED_TRACE(c.perGram);
        EXPECT_EQ(DrugForm::ShownPrice(Text(c.perGram)), Text(c.shown));
    }
    // Five decimals are needed because one cent per 1000 g is 0.00001 per gram; with fewer, the
    // last digits of a shown price would be lost.
    EXPECT_EQ(DrugForm::SentPrice(Text("50.00")), Text("0.05000"));
    EXPECT_EQ(DrugForm::SentPrice(Text("12.5")), Text("0.01250"));
    // Unlike the shown direction, an empty box stays empty here and does not become zero.
    EXPECT_EQ(DrugForm::SentPrice(Text()), Text());
    // Saving a loaded drug unchanged sends back the price it came with.
    for (const char* perGram : {"0.06", "0.13", "0.12345", "1.5"}) {
        SCOPED_TRACE(perGram);
        const Text roundTrip = DrugForm::SentPrice(DrugForm::ShownPrice(Text(perGram)));
        // Compared as numbers because the texts differ: 0.06 is shown as 60.00 and comes back as
        // 0.06000. 0.12345 survives through 123.45, which uses both decimals.
        EXPECT_DOUBLE_EQ(std::stod(roundTrip.ToUtf8()), std::stod(perGram));
    }
}

// Under 进价加成 the retail price per 1000 g is the cost times the markup, to the cent; an empty box counts as 0, and a
// text the save refuses in either box gives no price.
TEST(DrugFormPrices, AMarkupPricesTheDrugFromItsCost)
{
    // 0.33 times 1.5 is 0.495 and rounds up to 0.50. The refused texts include exponents, which a
    // plain number parser would accept, a cost with three decimals and a cost that is not written
    // in ASCII digits alone.
    const struct
    {
        const char* cost;
        const char* markup;
        const char* price;
    } cases[] = {{"20", "5", "100.00"},
                 {"12", "1.5", "18.00"},
                 {"0.33", "1.5", "0.50"},
                 {"", "5", "0.00"},
                 {"20", "", "0.00"},
                 {"20", "abc", ""},
                 {"1e3", "5", ""},
                 {"20", "1e1", ""},
                 {"20.005", "5", ""},
                 {"\xEF\xBC\x92"
                  "0",
                  "5",
                  ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cost) + " x " + c.markup);
        EXPECT_EQ(DrugForm::MarkupPrice(Text::FromUtf8(c.cost), Text(c.markup)).ToUtf8(), c.price);
    }
}

namespace {

// A drug as the form shows it, prices per kilogram and dates as dates.
DrugItem shownDrug()
{
    // The stock is left blank on purpose of the sending test, which expects it to be filled in.
    DrugItem shown;
    shown.name = "黄芪";
    shown.purchasePrice = "60.00";
    shown.salePrice = "120";
    shown.productionDate = "2026年06月04日";
    shown.expirationDate = "2029年06月04日";
    return shown;
}

} // namespace

TEST(DrugFormSending, TheSentDrugCarriesPricesPerGramDatesInSecondsAndAStock)
{
    DrugItem shown = shownDrug();
    Text refusal;
    const auto sent = DrugForm::ToSent(shown, &refusal);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->purchasePrice, Text("0.06000"));
    EXPECT_EQ(sent->salePrice, Text("0.12000"));
    // The blank stock is sent as 0.
    EXPECT_EQ(sent->stockQuantity, Text("0"));
    EXPECT_EQ(sent->productionDate.ToUtf8(),
              std::to_string(DrugForm::LocalMidnightUnixSeconds(year_month_day{year(2026), month(6), day(4)})));

    shown.expirationDate = "2029-02-30";
    EXPECT_FALSE(DrugForm::ToSent(shown, &refusal).has_value());
    EXPECT_EQ(refusal, Text("请输入正确的有效期至（例如2028年01月02日）！"));
    // The expiration date is still invalid, yet the refusal names the production date: that box is
    // checked first.
    shown.productionDate = "";
    EXPECT_FALSE(DrugForm::ToSent(shown, &refusal).has_value());
    EXPECT_EQ(refusal, Text("请输入正确的生产日期（例如2025年01月02日）！"));
}

TEST(DrugFormSending, AFigureThatIsNoNumberOfZeroOrMoreIsRefusedByItsBox)
{
    const struct
    {
        // A pointer to member lets one loop type into whichever box the row names.
        Text DrugItem::*box;
        const char* typed;
        // Cost must be filled in, while stock, loss rate and markup may be blank. A negative
        // number gets its own message, apart from text that is no number. A decimal point needs
        // digits on both sides, so ".5" and "5." are refused. Stock and sale price take at most
        // two decimals, and 12345678901 has 11 whole digits where 9 are allowed.
        const char* refusal; // null: sent
    } cases[] = {
        {&DrugItem::purchasePrice, "-5", "成本价格不能小于0，请重新填写！"},
        {&DrugItem::purchasePrice, "", "请填写成本价格！"},
        {&DrugItem::salePrice, "abc", "零售价格只能填写数字，请重新填写！"},
        {&DrugItem::stockQuantity, "-200", "当前库存不能小于0，请重新填写！"},
        {&DrugItem::stockQuantity, "", nullptr},
        {&DrugItem::lossRate, "5%", "损耗率只能填写数字，请重新填写！"},
        {&DrugItem::lossRate, "", nullptr},
        {&DrugItem::markupPercentage, "-1.5", "加成倍数不能小于0，请重新填写！"},
        {&DrugItem::markupPercentage, "1.5", nullptr},
        {&DrugItem::markupPercentage, ".5", "加成倍数只能填写数字，请重新填写！"},
        {&DrugItem::lossRate, "5.", "损耗率只能填写数字，请重新填写！"},
        {&DrugItem::purchasePrice, ".5", "成本价格只能填写数字，请重新填写！"},
        {&DrugItem::salePrice, "12.345", "零售价格最多只能填写两位小数，请重新填写！"},
        {&DrugItem::salePrice, "12345678901", "零售价格的整数部分不能超过9位，请重新填写！"},
        {&DrugItem::stockQuantity, "12.345", "当前库存最多只能填写两位小数，请重新填写！"},
        {&DrugItem::stockQuantity, "2.50", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DrugItem shown = shownDrug();
        // The other boxes hold valid figures, so a refusal can only come from the box under test.
        shown.lossRate = "5";
        shown.markupPercentage = "5";
        shown.stockQuantity = "100";
        shown.*c.box = Text::FromUtf8(c.typed);
        Text refusal;
        const auto sent = DrugForm::ToSent(shown, &refusal);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(sent.has_value());
        } else {
            EXPECT_FALSE(sent.has_value());
            EXPECT_EQ(refusal.ToUtf8(), c.refusal);
        }
    }
}

TEST(DrugFormShowing, TheDetailIsShownPerKilogramWithDatesAsDates)
{
    DrugItem received;
    received.purchasePrice = "0.06";
    received.salePrice = "abc";
    received.productionDate =
        std::to_string(DrugForm::LocalMidnightUnixSeconds(year_month_day{year(2026), month(6), day(4)})).c_str();
    const DrugItem shown = DrugForm::ToShown(received);
    EXPECT_EQ(shown.purchasePrice, Text("60.00"));
    // A received price that is no number is shown as zero, the same as an empty one.
    EXPECT_EQ(shown.salePrice, Text("0.00"));
    EXPECT_EQ(shown.productionDate, Text("2026年06月04日"));
}
