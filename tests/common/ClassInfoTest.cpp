/*
 * Pins down how a class record derives its length and hash from the class name, and when two
 * records count as the same class. The hash is checked first by itself, because the later tests
 * use ClassNameHash for their expected values.
 */
#include "common/ClassInfo.h"

#include <gtest/gtest.h>
#include <string>

TEST(ClassNameHash, MatchesKnownValuesAndIsAlwaysOddAndBelowTwoToThe31)
{
    struct Case
    {
        const char* name;
        std::string text;
        uint32_t expected;
    };
    // "abc" runs 97, 97 * 5 + 98 = 583, 583 * 5 + 99 = 3014, and the forced low bit makes it 3015.
    // Were bytes taken as unsigned, "\xE9" would give 233 instead.
    const Case cases[] = {
        {"abc", "abc", 3015u},
        {"empty", "", 1u},
        {"oneByte", "a", 97u},
        // 0xE9 is taken as -23: ((0 * 5 - 23) | 1) & 0x7FFFFFFF.
        {"signedByte", "\xE9", 0x7FFFFFE9u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassNameHash(c.text), c.expected);
    }
    for (const char* name : {"rg_Vantiro_app::rg_TongXunShiJianLei",
                             "rg_Vantiro_app::rg_startup_class",
                             "exui::TabPanelEx",
                             "诊所 名称",
                             "ab"}) {
        SCOPED_TRACE(name);
        const uint32_t h = ClassNameHash(name);
        EXPECT_EQ(h & 1u, 1u);
        EXPECT_LT(h, 0x80000000u);
    }
}

TEST(ClassInfo, FillsNameLengthAndHashFromTheQualifiedName)
{
    const ClassInfo info(nullptr, "rg_Vantiro_app::rg_TongXunShiJianLei", nullptr);
    EXPECT_STREQ(info.name.c_str(), "rg_Vantiro_app::rg_TongXunShiJianLei");
    EXPECT_EQ(info.nameLength, 36u);
    EXPECT_EQ(info.nameHash, ClassNameHash("rg_Vantiro_app::rg_TongXunShiJianLei"));
}

TEST(ClassInfo, SameClassComparesHashLengthAndNameBytesNotTheRecordsPlace)
{
    const ClassInfo first(nullptr, "rg_Vantiro_app::rg_BingMu_FenBianLu", nullptr);
    const ClassInfo second(nullptr, "rg_Vantiro_app::rg_BingMu_FenBianLu", &first);
    // The last letters, u (117) and v (118), follow an odd running value, so the forced low bit
    // lifts the even sum for u to the sum for v. Hash and length therefore agree, and only the
    // name bytes tell the two apart.
    const ClassInfo other(nullptr, "rg_Vantiro_app::rg_BingMu_FenBianLv", nullptr);
    const ClassInfo longer(nullptr, "rg_Vantiro_app::rg_BingMu_FenBianLu2", nullptr);

    EXPECT_TRUE(ClassInfo::SameClass(first, first));
    EXPECT_TRUE(ClassInfo::SameClass(first, second));
    EXPECT_TRUE(ClassInfo::SameClass(second, first));
    EXPECT_FALSE(ClassInfo::SameClass(first, other));
    EXPECT_FALSE(ClassInfo::SameClass(first, longer));
}

TEST(ClassInfo, NameEndsAtTheFirstZeroByte)
{
    // The explicit length 5 carries the zero byte into the std::string, so it is ClassInfo that
    // cuts the name to "ab".
    const ClassInfo info(nullptr, std::string("ab\0cd", 5), nullptr);
    EXPECT_EQ(info.nameLength, 2u);
    EXPECT_EQ(info.nameHash, ClassNameHash("ab"));
    EXPECT_TRUE(ClassInfo::SameClass(info, ClassInfo(nullptr, "ab", nullptr)));
}
