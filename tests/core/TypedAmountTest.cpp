/*
 * Pins down how text typed into a box is judged, which notice a refusal shows, and what text or
 * number comes out of an accepted box. The tests go from the bare classification of a text,
 * through the notices for amounts, names, money, counts and ranges, to the readers that turn a
 * text into a double, and end with a double written back as text. Most are tables run by one loop,
 * where a null notice or an empty optional stands for the opposite outcome. The typed strings are
 * UTF-8 and are converted to Text just before each call.
 */
#include "core/TypedAmount.h"

#include "support/MoneyFigures.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using TypedAmount::EmptyIs;
using TypedAmount::Problem;

// One typed text with its expected classification. A null value means the text is refused and its
// Value is not looked at.
struct TypedCase
{
    const char* typed;
    Problem problem;
    // What goes to the clinic when the box passes.
    const char* value;
};

} // namespace

// Blanks at either end are dropped before judging, the multi-byte one around "8" included, but a
// blank inside, as in "1 000", makes the text no number. A point may lead or trail here (".5",
// "30."), a plus sign or an exponent may not. A minus sign counts as below zero only when a number
// follows: "-5" is BelowZero, "-abc" is NotANumber.
TEST(TypedAmount, OnlyAPlainNumberOfZeroOrMorePasses)
{
    const TypedCase cases[] = {
        {"12", Problem::None, "12"},
        {"12.50", Problem::None, "12.50"},
        {"0", Problem::None, "0"},
        {"0.5", Problem::None, "0.5"},
        {".5", Problem::None, ".5"},
        {"30.", Problem::None, "30."},
        {" 36 ", Problem::None, "36"},
        {"\xE3\x80\x80"
         "8\xE3\x80\x80",
         Problem::None,
         "8"},
        {"", Problem::Empty, ""},
        {"   ", Problem::Empty, ""},
        {"abc", Problem::NotANumber, nullptr},
        {"12元", Problem::NotANumber, nullptr},
        {"1e3", Problem::NotANumber, nullptr},
        {"1.2.3", Problem::NotANumber, nullptr},
        {".", Problem::NotANumber, nullptr},
        {"+5", Problem::NotANumber, nullptr},
        {"1 000", Problem::NotANumber, nullptr},
        {"\xEF\xBC\x91\xEF\xBC\x92", Problem::NotANumber, nullptr}, // full-width digits
        {"-", Problem::NotANumber, nullptr},
        {"--5", Problem::NotANumber, nullptr},
        {"-abc", Problem::NotANumber, nullptr},
        {"-5", Problem::BelowZero, nullptr},
        {"-0.01", Problem::BelowZero, nullptr},
        {" -200", Problem::BelowZero, nullptr},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TypedAmount::Check(Text::FromUtf8(c.typed)), c.problem);
        // Empty boxes carry "" rather than null, so they are checked too: three blanks must give
        // an empty value, not the blanks themselves.
        if (c.value != nullptr) {
            EXPECT_EQ(TypedAmount::Value(Text::FromUtf8(c.typed)).ToUtf8(), c.value);
        }
    }
}

// The box's name is put into the notice as given, even a long one with a row number. Refusal is
// stricter than Check about the point: ".5" and "1." classify as Problem::None above, yet here
// they are refused as not numeric, while "1.25" passes.
TEST(TypedAmount, TheNoticeNamesTheBox)
{
    const struct
    {
        const char* box;
        const char* typed;
        // Decides only what a blank box means. With Allowed, "" passes but "abc" is still refused.
        EmptyIs empty;
        const char* notice; // null: the box passes
    } cases[] = {
        {"成本价格", "12.5", EmptyIs::Refused, nullptr},
        {"成本价格", "-5", EmptyIs::Refused, "成本价格不能小于0，请重新填写！"},
        {"零售价格", "abc", EmptyIs::Refused, "零售价格只能填写数字，请重新填写！"},
        {"零售价格", "", EmptyIs::Refused, "请填写零售价格！"},
        {"当前库存", "", EmptyIs::Allowed, nullptr},
        {"当前库存", "abc", EmptyIs::Allowed, "当前库存只能填写数字，请重新填写！"},
        {"第2行（黄芪）的数量", "-200", EmptyIs::Refused, "第2行（黄芪）的数量不能小于0，请重新填写！"},
        {"加成倍数", ".5", EmptyIs::Refused, "加成倍数只能填写数字，请重新填写！"},
        {"加成倍数", "1.", EmptyIs::Refused, "加成倍数只能填写数字，请重新填写！"},
        {"加成倍数", "1.25", EmptyIs::Refused, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        const std::optional<Text> notice =
            TypedAmount::Refusal(Text::FromUtf8(c.box), Text::FromUtf8(c.typed), c.empty);
        if (c.notice == nullptr) {
            EXPECT_FALSE(notice.has_value());
        } else {
            // Ends the test before the empty optional is dereferenced below.
            ASSERT_TRUE(notice.has_value());
            EXPECT_EQ(notice->ToUtf8(), c.notice);
        }
    }
}

TEST(TypedAmount, ANameOfBlanksIsNoName)
{
    // A missing notice becomes an empty text through value_or, so the comparison fails cleanly
    // instead of reading an empty optional.
    EXPECT_EQ(TypedAmount::NameRefusal("项目名称", "").value_or(Text()).ToUtf8(), "请填写项目名称！");
    EXPECT_EQ(TypedAmount::NameRefusal("项目名称", "  ").value_or(Text()).ToUtf8(), "请填写项目名称！");
    EXPECT_FALSE(TypedAmount::NameRefusal("项目名称", "煎药费").has_value());
}

// Money keeps to the cent and to a figure the clinic can hold; a count is whole; a range holds its ends.
TEST(TypedAmount, MoneyCountsAndRangesSayWhyTheyRefuse)
{
    using Check = std::optional<Text> (*)(const Text&);
    // Each lambda fixes a box name and its limits. They capture nothing, so they convert to the
    // plain function pointer Check and can share one table.
    const Check money = [](const Text& typed) { return TypedAmount::MoneyRefusal("实收金额", typed); };
    // The last argument is the smallest count allowed: "1" passes, "0" and "-2" get the notice
    // that names 1.
    const Check uses = [](const Text& typed) { return TypedAmount::CountRefusal("扣费次数", typed, 1); };
    const Check discount = [](const Text& typed) {
        // Both ends belong to the range: "0" and "10" pass, "10.01" does not. A negative number
        // gets the range notice here, not the below-zero one.
        return TypedAmount::RangeRefusal("折扣", typed, 0, 10, EmptyIs::Allowed);
    };
    // The rows also fix which notice wins when several could apply. For a count with minimum 1,
    // "0.5" is told to be whole, not that it is too small, and "2.0" is refused although its value
    // is whole. For money, nine digits before the point pass ("123456789.99") and ten do not; the
    // 23-digit row must get the same notice as the ten-digit one.
    const struct
    {
        Check check;
        const char* typed;
        const char* notice; // null: the box passes
    } cases[] = {
        {money, " 12 ", nullptr},
        {money, "12.34", nullptr},
        {money, "0", nullptr},
        {money, "123456789.99", nullptr},
        {money, "12.345", "实收金额最多只能填写两位小数，请重新填写！"},
        {money, "1234567890", "实收金额的整数部分不能超过9位，请重新填写！"},
        {money, "99999999999999999999999", "实收金额的整数部分不能超过9位，请重新填写！"},
        {money, "12.", "实收金额只能填写数字，请重新填写！"},
        {money, ".5", "实收金额只能填写数字，请重新填写！"},
        {money, " 0.50 ", nullptr},
        {money, "1e3", "实收金额只能填写数字，请重新填写！"},
        {money, "abc", "实收金额只能填写数字，请重新填写！"},
        {money, "-5", "实收金额不能小于0，请重新填写！"},
        {money, "", "请填写实收金额！"},
        {uses, "1", nullptr},
        {uses, " 3 ", nullptr},
        {uses, "0", "扣费次数不能小于1，请重新填写！"},
        {uses, "-2", "扣费次数不能小于1，请重新填写！"},
        {uses, "0.5", "扣费次数只能填写整数，请重新填写！"},
        {uses, "1.999", "扣费次数只能填写整数，请重新填写！"},
        {uses, "2.0", "扣费次数只能填写整数，请重新填写！"},
        {uses, "1234567890", "扣费次数的数值过大，请重新填写！"},
        {uses, "两次", "扣费次数只能填写数字，请重新填写！"},
        {discount, "9.5", nullptr},
        {discount, "10", nullptr},
        {discount, "0", nullptr},
        {discount, "", nullptr},
        {discount, "12", "折扣只能填写0到10之间的数字，请重新填写！"},
        {discount, "10.01", "折扣只能填写0到10之间的数字，请重新填写！"},
        {discount, "-1", "折扣只能填写0到10之间的数字，请重新填写！"},
        {discount, "abc", "折扣只能填写数字，请重新填写！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Text> notice = c.check(Text::FromUtf8(c.typed));
        if (c.notice == nullptr) {
            // value_or keeps the failure message readable without dereferencing the optional.
            EXPECT_FALSE(notice.has_value()) << notice.value_or(Text()).ToUtf8();
        } else {
            ASSERT_TRUE(notice.has_value());
            EXPECT_EQ(notice->ToUtf8(), c.notice);
        }
    }
}

// With a minimum of 0, "0" passes and "-3" is below zero. "4." is answered as not whole, whereas a
// money box calls "12." not a number. The size limit lies between nine digits, which pass, and
// ten, which are too large.
TEST(TypedAmount, ANumberOfDosesTakesOnlyAWholeNumberAndTheNoticeNamesTheBox)
{
    const struct
    {
        const char* typed;
        bool emptyAllowed;
        const char* notice; // null: the box passes
        const char* value;  // what is sent when it passes
    } cases[] = {
        {"4", false, nullptr, "4"},
        {" 36 ", false, nullptr, "36"},
        {"0", false, nullptr, "0"},
        {"123456789", false, nullptr, "123456789"},
        {"", true, nullptr, ""},
        {"", false, "请填写剂数！", nullptr},
        {"4x", false, "剂数只能填写数字，请重新填写！", nullptr},
        {"ab", true, "剂数只能填写数字，请重新填写！", nullptr},
        {"4 5", false, "剂数只能填写数字，请重新填写！", nullptr},
        {"+4", false, "剂数只能填写数字，请重新填写！", nullptr},
        {"-3", false, "剂数不能小于0，请重新填写！", nullptr},
        {"4.5", false, "剂数只能填写整数，请重新填写！", nullptr},
        {"4.", false, "剂数只能填写整数，请重新填写！", nullptr},
        {"1234567890", false, "剂数的数值过大，请重新填写！", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto notice =
            TypedAmount::CountRefusal(Text("剂数"),
                                      Text::FromUtf8(c.typed),
                                      0,
                                      c.emptyAllowed ? TypedAmount::EmptyIs::Allowed : TypedAmount::EmptyIs::Refused);
        if (c.notice == nullptr) {
            // The streamed message is evaluated only when the expectation fails, which is when a
            // notice exists, so the dereference has something to read.
            EXPECT_FALSE(notice.has_value()) << notice->ToUtf8();
            // Passing is not enough: the text to send must have lost its outer blanks, so " 36 "
            // gives "36".
            EXPECT_EQ(TypedAmount::Value(Text::FromUtf8(c.typed)).ToUtf8(), c.value);
        } else {
            ASSERT_TRUE(notice.has_value());
            EXPECT_EQ(notice->ToUtf8(), c.notice);
        }
    }
}

// A figure worked out from a box reads it as the press that sends it does: a text the press refuses gives none.
TEST(TypedAmount, AFigureReadsTheBoxAsItsPressDoes)
{
    using Read = std::optional<double> (*)(const Text&);
    const Read money = [](const Text& typed) { return TypedAmount::ReadMoney(typed, EmptyIs::Allowed); };
    // Leaves out the second argument, whose default refuses an empty box: "" gives no figure here,
    // but 0.0 through the reader above.
    const Read moneyNeeded = [](const Text& typed) { return TypedAmount::ReadMoney(typed); };
    const Read quantity = [](const Text& typed) { return TypedAmount::ReadQuantity(typed, EmptyIs::Allowed); };
    // Refuses an empty box as well as anything below 1 or not whole, so "", "0" and "1.5" all give
    // no figure.
    const Read uses = [](const Text& typed) { return TypedAmount::ReadCount(typed, 1); };
    const Read factor = [](const Text& typed) { return TypedAmount::ReadNumber(typed, EmptyIs::Allowed); };
    const struct
    {
        const char* name;
        Read read;
        const char* typed;
        // Empty when the box must yield no figure at all, which differs from 0.0, the reading of
        // an empty box that is allowed. "0x10", "inf" and "1e3" are here because the C library's
        // number parsing would accept them.
        std::optional<double> figure;
    } cases[] = {
        {"money", money, "100", 100.0},
        {"money", money, " 84.10 ", 84.10},
        {"money",
         money,
         "\xE3\x80\x80"
         "20",
         20.0},
        {"money", money, "", 0.0},
        {"money",
         money,
         "100\xE3\x80\x82"
         "5",
         std::nullopt}, // an ideographic full stop for the point
        {"money",
         money,
         "\xEF\xBC\x92"
         "0",
         std::nullopt}, // a full-width 2
        {"money", money, "0x10", std::nullopt},
        {"money", money, "inf", std::nullopt},
        {"money", moneyNeeded, "", std::nullopt},
        {"money", moneyNeeded, "30", 30.0},
        {"quantity", quantity, "500", 500.0},
        {"quantity", quantity, "12.5", 12.5},
        {"quantity", quantity, "1e3", std::nullopt},
        {"quantity", quantity, "500g", std::nullopt},
        {"uses", uses, "2", 2.0},
        {"uses", uses, "0", std::nullopt},
        {"uses", uses, "1.5", std::nullopt},
        {"uses", uses, "", std::nullopt},
        {"factor", factor, "1.5", 1.5},
        {"factor", factor, "", 0.0},
        {"factor", factor, "1,5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " \"" + c.typed + "\"");
        const std::optional<double> figure = c.read(Text::FromUtf8(c.typed));
        // Presence must agree first; after that a figure on one side means there is one on the
        // other, and both can be dereferenced.
        ASSERT_EQ(figure.has_value(), c.figure.has_value());
        if (figure) {
            EXPECT_DOUBLE_EQ(*figure, *c.figure);
        }
    }
    // Every figure a box of money refuses makes no figure; every one it takes makes the figure it sends.
    for (const MoneyFigures::Refused& r : MoneyFigures::RefusedFigures()) {
        SCOPED_TRACE(MoneyFigures::Traced(r.typed));
        // Empty is allowed here so that a refusal comes from what was typed and not from the rule
        // against empty boxes.
        EXPECT_FALSE(TypedAmount::ReadMoney(Text::FromUtf8(r.typed), EmptyIs::Allowed).has_value());
    }
    for (const MoneyFigures::Taken& t : MoneyFigures::TakenFigures()) {
        SCOPED_TRACE(MoneyFigures::Traced(t.typed));
        // Compares the optional itself with a double, so a missing figure fails the check rather
        // than being dereferenced. The expected number is parsed from the trimmed text.
        EXPECT_EQ(TypedAmount::ReadMoney(Text::FromUtf8(t.typed)), std::stod(t.trimmed));
    }
}

// A value that rounds to zero must lose its minus sign at whatever number of decimals is asked
// for, while one that does not keeps it: -0.001 at two decimals is "0.00", but -0.005 rounds away
// from zero to "-0.01".
TEST(TypedAmount, AFigureThatRoundsToZeroHasNoSign)
{
    // Feeds the discount row: taking the whole of 25.69 off itself by way of a multiplication and
    // a division can leave a tiny remainder in floating point, on either side of zero.
    const double tenths = 10.0;
    const double owed = 25.69;
    const struct
    {
        double value;
        int decimals;
        const char* written;
    } cases[] = {
        {-0.0, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {owed - owed * tenths / 10.0, 2, "0.00"}, // a discount of 10 on 25.69
        {-0.0000001, 5, "0.00000"},
        {-0.0, 0, "0"},
        {-0.005, 2, "-0.01"},
        {-2.345, 2, "-2.35"},
        {-84.1, 2, "-84.10"},
        {15.9, 2, "15.90"},
        {0.0, 2, "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(TypedAmount::Figure(c.value, c.decimals).ToUtf8(), c.written);
    }
}
