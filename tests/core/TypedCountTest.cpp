/*
 * Checks the whole-number box by running a table through TypedCount::Refusal and, for the texts
 * that pass, through TypedCount::Value. A null notice marks a passing row, and only such rows have
 * a value to compare.
 */
#include "core/TypedCount.h"

#include <gtest/gtest.h>
#include <string>

TEST(TypedCount, OnlyAWholeNumberPassesAndTheNoticeNamesTheBox)
{
    const struct
    {
        const char* typed;
        // Excuses only a blank box: "ab" is refused even where empty is allowed.
        bool emptyAllowed;
        const char* notice; // null: the box passes
        const char* value;  // what is sent when it passes
    } cases[] = {
        {"4", false, nullptr, "4"},
        {" 36 ", false, nullptr, "36"},
        {"0", false, nullptr, "0"},
        {"123456789", false, nullptr, "123456789"},
        {"", true, nullptr, ""},
        {"", false, "请填写年龄！", nullptr},
        {"4x", false, "年龄只能填写数字，请重新填写！", nullptr},
        {"ab", true, "年龄只能填写数字，请重新填写！", nullptr},
        {"4 5", false, "年龄只能填写数字，请重新填写！", nullptr},
        {"+4", false, "年龄只能填写数字，请重新填写！", nullptr},
        {"-3", false, "年龄不能小于0，请重新填写！", nullptr},
        {"4.5", false, "年龄只能填写整数，请重新填写！", nullptr},
        {"4.", false, "年龄只能填写整数，请重新填写！", nullptr},
        {"1234567890", false, "年龄的数值过大，请重新填写！", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto notice = TypedCount::Refusal(Text("年龄"), Text::FromUtf8(c.typed), c.emptyAllowed);
        if (c.notice == nullptr) {
            // The message dereferences the notice only on failure, when there is one.
            EXPECT_FALSE(notice.has_value()) << notice->ToUtf8();
            // What is sent is the trimmed text, so " 36 " becomes "36", and an allowed empty box
            // stays "".
            EXPECT_EQ(TypedCount::Value(Text::FromUtf8(c.typed)).ToUtf8(), c.value);
        } else {
            ASSERT_TRUE(notice.has_value());
            EXPECT_EQ(notice->ToUtf8(), c.notice);
        }
    }
}
