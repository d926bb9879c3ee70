/*
 * Checks three text helpers: pattern matching, rounding of a measured height to pixels, and
 * measuring text at a given width. Matching is a search, so a pattern that must cover the whole
 * text has to carry its own anchors. Measuring is compared between texts and widths instead of
 * against fixed pixel counts, which depend on the fonts.
 */
#include "shell/api/TextHelpers.h"

#include "core/AppGlobals.h"
#include "shell/WorkingFiles.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A 1, a digit from 3 to 9, then nine more digits: eleven in all, with both ends anchored.
constexpr const char* kPhonePattern = "^1[3-9]\\d{9}$";

struct PhoneCase
{
    const char* name;
    const char* text;
    bool matches;
};

TEST(TextMatchesPattern, PhoneNumbers)
{
    // Full-width and Arabic-Indic digits must fail, so \d has to mean 0 to 9 only and not every
    // Unicode digit.
    const PhoneCase cases[] = {
        {"valid", "13812345678", true},
        {"valid, second digit 3", "13000000000", true},
        {"valid, second digit 9", "19999999999", true},
        {"too short", "1381234567", false},
        {"too long", "138123456789", false},
        {"second digit 2", "12812345678", false},
        {"second digit 0", "10812345678", false},
        {"first digit not 1", "23812345678", false},
        {"blank inside", "138 12345678", false},
        {"leading blank", " 13812345678", false},
        {"full-width digits", "１３８１２３４５６７８", false},
        {"one full-width digit", "1381234567８", false},
        {"Arabic-Indic digit", "1381234567٨", false},
        {"letter inside", "1381234a678", false},
        {"empty", "", false},
    };
    for (const PhoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextMatchesPattern(Text(c.text), Text(kPhonePattern)), c.matches);
    }
}

TEST(TextMatchesPattern, SearchesAnywhereInTheText)
{
    EXPECT_TRUE(TextMatchesPattern("病历号 A-1024", "\\d+"));
    EXPECT_TRUE(TextMatchesPattern("主诉：头痛", "头痛"));
    EXPECT_FALSE(TextMatchesPattern("主诉：头痛", "^头痛"));
}

TEST(TextMatchesPattern, ABrokenPatternMatchesNothing)
{
    // An unclosed bracket or group makes the pattern invalid; the answer is then false, even for
    // an empty text.
    EXPECT_FALSE(TextMatchesPattern("13812345678", "^1[3-9"));
    EXPECT_FALSE(TextMatchesPattern("", "("));
}

TEST(MeasuredHeightToPixels, SnapsNearWholeNumbersAndRoundsTheRestDown)
{
    // The snap covers tiny floating-point errors only: 0.0000004 below 48 still gives 48, while
    // 0.01 below gives 47.
    EXPECT_EQ(MeasuredHeightToPixels(47.9999996), 48);
    EXPECT_EQ(MeasuredHeightToPixels(47.5), 47);
    EXPECT_EQ(MeasuredHeightToPixels(48.0000004), 48);
    EXPECT_EQ(MeasuredHeightToPixels(47.99), 47);
    EXPECT_EQ(MeasuredHeightToPixels(0), 0);
}

TEST(MeasureTextHeight, GrowsWithLinesAndWithWrapping)
{
    // The fonts are created before the first measurement.
    WorkingFiles::CreateFonts();
    const int64_t one = MeasureTextHeight("头痛", 400);
    const int64_t two = MeasureTextHeight("头痛\r\n发热", 400);
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    // The blanks give the wrapping places to break, so the same text needs more lines at width 100
    // than at 4000.
    std::string longText;
    for (int i = 0; i < 40; ++i) {
        longText += "头痛 ";
    }
    EXPECT_GT(MeasureTextHeight(Text(longText.c_str()), 100), MeasureTextHeight(Text(longText.c_str()), 4000));
    EXPECT_EQ(MeasureTextHeight("", 400), 0);
}

} // namespace
