/*
 * Checks how numbers are read from typed text and written as decimal text, by Number and by the
 * related functions of Text. Amounts pass through ParseLeading and then Format, so one table
 * covers both steps. Other tests take rounding, snapping to whole numbers, locale independence and
 * integer limits one at a time. Many inputs sit right beside a rounding or snapping boundary, so a
 * small change in a tolerance shows here.
 */
#include "common/Number.h"

#include "common/Text.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// The amount texts of a consultation as the desk sends them: leading number, two decimals.
Text amount(const Text& typed)
{
    return Number::Format(Number::ParseLeading(typed), 2);
}

} // namespace

TEST(Number, AmountTextsAreReadByTheirLeadingNumberAndWrittenWithTwoDecimals)
{
    struct Case
    {
        Text typed;
        Text expected;
    };
    // 1.005 and 2.675 are stored slightly below their decimal value, so plain rounding would give
    // 1.00 and 2.67; the nudge lifts them to 1.01 and 2.68. Reading skips leading blanks, the
    // ideographic space included, and stops at the first character that does not fit: "12,5" gives
    // 12. Hexadecimal is read, so 0x1A is 26, but full-width digits are not. A small negative
    // keeps its sign, as in "-0.00".
    const Case cases[] = {
        {"", "0.00"},
        {"元", "0.00"},
        {"abc12", "0.00"},
        {" 12.5 元", "12.50"},
        {"\t\u300012.5", "12.50"},
        {"12.5", "12.50"},
        {"3", "3.00"},
        {"1.005", "1.01"},
        {"2.675", "2.68"},
        {"-2.345", "-2.35"},
        {"1e3", "1000.00"},
        {"1E3元", "1000.00"},
        {"-0.001", "-0.00"},
        {"+7.", "7.00"},
        {".5", "0.50"},
        {"0x1A", "26.00"},
        {"12,5", "12.00"},
        {"１２", "0.00"},
        {"36.004", "36.00"},
        {"0.125", "0.13"},
        {"-0.125", "-0.13"},
        {"99999999.995", "100000000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.ToUtf8());
        EXPECT_EQ(amount(c.typed), c.expected);
    }
}

TEST(Number, FormatWritesPlainDecimalsWithAtMostFifteenSignificantDigits)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    // Digits after the fifteenth significant one are replaced by zeros: 123456789012345678 becomes
    // 123456789012346 followed by 000. 1234567890123.46 uses exactly fifteen. Halves move away
    // from zero, so 2.5 gives 3 and -2.5 gives -3. Infinity and NaN are written as "0.00", so the
    // text alone does not show that the value was bad.
    const Case cases[] = {
        {12.5, 2, "12.50"},
        {0.0, 2, "0.00"},
        {-0.0, 2, "-0.00"},
        {0.0000005, 2, "0.00"},
        {-0.0000005, 2, "-0.00"},
        {1e20, 2, "100000000000000000000.00"},
        {123456789012345678.0, 2, "123456789012346000.00"},
        {1234567890123.456, 2, "1234567890123.46"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.1 + 0.2, 2, "0.30"},
        {1.0005, 3, "1.001"},
        {0.00000012, 8, "0.00000012"},
        {std::numeric_limits<double>::infinity(), 2, "0.00"},
        {std::nan(""), 2, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.decimals));
        EXPECT_EQ(Number::Format(c.value, c.decimals), Text(c.expected));
    }
}

TEST(Number, RoundGoesHalfAwayFromZeroAfterTheNudge)
{
    EXPECT_DOUBLE_EQ(Number::Round(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(Number::Round(-2.345, 2), -2.35);
    EXPECT_DOUBLE_EQ(Number::Round(0.4444, 3), 0.444);
    // A value this close to zero comes back as it is and not as 0, although Format would write it
    // as "0.00".
    EXPECT_DOUBLE_EQ(Number::Round(0.0000004, 2), 0.0000004);
    EXPECT_DOUBLE_EQ(Number::Round(1e300, 2), 1e300);
}

TEST(Number, SnapToIntegerAndToInteger)
{
    // A value within the tolerance of a whole number snaps first, and the rest is floored:
    // 47.9999996 gives 48 and 47.5 gives 47. Flooring differs from truncation below zero, where
    // -0.5 gives -1. Results too large for 32 bits are held at the maximum, and NaN gives 0.
    EXPECT_EQ(Number::ToInteger(47.9999996), 48);
    EXPECT_EQ(Number::ToInteger(47.5), 47);
    EXPECT_EQ(Number::ToInteger(-0.5), -1);
    EXPECT_EQ(Number::ToInteger(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Number::ToInteger(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(Number::SnapToInteger(2.0000009), 2.0);
    // The tolerance lies between these two inputs: a distance of 0.0000009 snaps and 0.00001 does
    // not.
    EXPECT_DOUBLE_EQ(Number::SnapToInteger(2.00001), 2.00001);
}

TEST(Number, ReadingAndWritingIgnoreTheProcessLocale)
{
    // Passing nullptr only asks for the current locale. The name is copied because a later
    // setlocale call may overwrite the returned string.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    EXPECT_DOUBLE_EQ(Number::ParseLeading("12.5"), 12.5);
    EXPECT_EQ(Number::Format(1234.5, 2), Text("1234.50"));
    EXPECT_EQ(Text::FromDouble(0.25), Text("0.25"));
    // The locale belongs to the whole process, so it is restored before the skip below returns
    // from the test; otherwise later tests would run with a decimal comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!switched) {
        GTEST_SKIP() << "no comma-decimal locale installed; checked in the C locale only";
    }
}

TEST(Text, FromDoubleIsPercentFifteenGAndZeroNearZero)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    // 0.000001 is still written as "0", while 0.0000012 is past the cut-off and gets an exponent.
    // Fifteen digits hide the error of 0.1 + 0.2, which is stored as about 0.30000000000000004.
    const Case cases[] = {
        {12.5, "12.5"},
        {3.0, "3"},
        {0.1 + 0.2, "0.3"},
        {-1234567.891, "-1234567.891"},
        {0.000001, "0"},
        {-0.0000009, "0"},
        {0.0000012, "1.2E-06"},
        {1e20, "1E+20"},
        {123456789012345.0, "123456789012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Text::FromDouble(c.value), Text(c.expected));
    }
    EXPECT_EQ(Text::FromNumberFixed(2.675, 2), Text("2.68"));
}

TEST(Text, ToInt64ReadsTheLeadingInteger)
{
    struct Case
    {
        Text text;
        int64_t expected;
    };
    // Reading stops at the first character that is not a digit, so 1.9 gives 1 with no rounding,
    // and a blank after the sign leaves no number at all. Values outside 64 bits stop at the
    // nearest limit instead of wrapping around.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {" 42岁", 42},
        {"-7", -7},
        {"+3", 3},
        {"1.9", 1},
        {"- 5", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"99999999999999999999", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.ToUtf8());
        EXPECT_EQ(c.text.ToInt64(), c.expected);
    }
}
