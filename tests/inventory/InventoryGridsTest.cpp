/*
 * Runs InventoryGrids::ShownPrice over a table of received texts and compares each result, as
 * UTF-8, with the text the table expects. One test body serves the whole table, so a further case
 * is one more row. A figure with an optional minus sign and digits on both sides of its point, or
 * with no point, is brought to two or more decimals. A text of another shape must come back
 * unchanged.
 */
#include "inventory/InventoryGrids.h"

#include <gtest/gtest.h>
#include <string>

// The catalogue shows every price alike, as the clinic's own rows read: two decimals at least, no trailing zero past
// them, and the value never changed.

namespace {

struct PriceCase
{
    // Becomes part of the test's name, so GoogleTest needs it unique within the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* received;
    const char* shown;
};

class ShownPrice : public testing::TestWithParam<PriceCase>
{
};

} // namespace

TEST_P(ShownPrice, ReadsLikeEveryOtherPrice)
{
    const PriceCase& c = GetParam();
    EXPECT_EQ(InventoryGrids::ShownPrice(Text(c.received)).ToUtf8(), std::string(c.shown));
}

// Trailing zeros go until two decimals are left: 0.11000 loses three, 0.00050 loses one and keeps
// four decimals, and 12 gains two.
INSTANTIATE_TEST_SUITE_P(Prices,
                         ShownPrice,
                         testing::Values(PriceCase{"TwoDecimalsAsReceived", "0.11", "0.11"},
                                         PriceCase{"FiveDecimalsOfAChangedDrug", "0.11000", "0.11"},
                                         PriceCase{"AFigureBeyondTheCentKept", "0.00050", "0.0005"},
                                         PriceCase{"AllFiveDecimalsKept", "0.01234", "0.01234"},
                                         PriceCase{"OneDecimalWidened", "0.5", "0.50"},
                                         PriceCase{"AWholeNumberWidened", "12", "12.00"},
                                         PriceCase{"ZeroWidened", "0", "0.00"},
                                         PriceCase{"ANegativeFigure", "-0.10000", "-0.10"},
                                         PriceCase{"EmptyAsReceived", "", ""},
                                         PriceCase{"TextAsReceived", "abc", "abc"},
                                         PriceCase{"APointWithoutDecimalsAsReceived", "12.", "12."},
                                         PriceCase{"TwoPointsAsReceived", "1.2.3", "1.2.3"},
                                         PriceCase{"ALeadingPointAsReceived", ".5", ".5"},
                                         PriceCase{"AUnitAsReceived", "0.11元", "0.11元"}),
                         [](const testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });
