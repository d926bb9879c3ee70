#include "common/Number.h"

#include <gtest/gtest.h>

TEST(Number, AmountTextsAreReadAsLeadingNumbersAndWrittenWithTwoDecimals)
{
    struct Case
    {
        Text input;
        const char* expected;
    };
    const Case cases[] = {
        {"", "0.00"},
        {"abc", "0.00"},
        {" 12.5 元", "12.50"},
        {"12.5", "12.50"},
        {"3", "3.00"},
        {"1.005", "1.01"},
        {"2.675", "2.68"},
        {"-2.345", "-2.35"},
        {"-20", "-20.00"},
        {"1e3", "1000.00"},
        {"-0.001", "-0.00"},
        {"0.004", "0.00"},
        {"+7.1", "7.10"},
        {".5", "0.50"},
        {"0x10", "16.00"},
        {"12abc", "12.00"},
        {"\t\n 8", "8.00"},
        {"+-5", "0.00"},
        {"123456789012345678", "123456789012346000.00"},
        {"0.125", "0.13"},
        {"1e-7", "0.00"},
        {"-1e-7", "-0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.ToUtf8());
        EXPECT_EQ(Number::Format(Number::ParseLeading(c.input), 2).ToUtf8(), c.expected);
    }
}

TEST(Number, RoundGoesHalfAwayFromZeroAndLeavesNearZeroUnchanged)
{
    EXPECT_DOUBLE_EQ(Number::Round(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(Number::Round(-1.005, 2), -1.01);
    EXPECT_DOUBLE_EQ(Number::Round(0.0005, 3), 0.001);
    EXPECT_DOUBLE_EQ(Number::Round(1.2344, 3), 1.234);
    EXPECT_DOUBLE_EQ(Number::Round(0.0000005, 2), 0.0000005);
}
