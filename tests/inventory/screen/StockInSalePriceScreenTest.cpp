#include "common/JsonObject.h"
#include "inventory/screen/InventoryScreenFixture.h"
#include "support/clinic/ClinicData.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>

// The sale price of a stock-in line under "固定售价", as a stock keeper types the line on the real screen against the
// scripted clinic (clicks and keys only): one the desk fills for a drug without a sale price is worked out from the
// whole entry, whatever was typed first; one the drug came with stays. The pictures are <size>-<suite>...-<state>.png.

namespace {

struct SalePriceCase
{
    const char* name;
    // 甘草's sale price in the catalogue: stock 2211 at a cost of 0.04, priced "固定售价".
    const char* drugSalePrice;
    // What "售价" shows after 1 g at 12 per kilogram, and what it shows and the receipt stores after 1000 g.
    const char* afterOneGram;
    const char* stored;
};

class StockInSalePrice : public InventoryScreen, public testing::WithParamInterface<SalePriceCase>
{
};

} // namespace

// A quantity of 1 typed and taken first, then put right to 1000 by a click on its cell: the filled price is
// (12.00 + 2211 × 0.04) / 3211, from the line as it stands when the receipt is booked.
TEST_P(StockInSalePrice, FollowsTheWholeEntryUnlessTheDrugCameWithOne)
{
    const SalePriceCase& c = GetParam();
    clinic->Change([&](ClinicState& state) {
        for (Json::Value& herb : state.Data().Root()["herbs"]) {
            if (herb["name"].asString() == "甘草") {
                herb["sale_price"] = c.drugSalePrice;
            }
        }
    });
    openStockIn();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    addLine(QStringLiteral("gc"), QStringLiteral("1"), QStringLiteral("12"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kSalePrice), c.afterOneGram);

    clickAt(gridCell(s.stockInGrid, 1, StockInPart::kQuantity));
    ASSERT_TRUE(s.receiptCellEdit.GetVisual());
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("1000"));
    ScreenKeys::Press(Qt::Key_Return);
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kQuantity), "1000");
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kPurchasePrice), "12");
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kAmount), "12.00");
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kSalePrice), c.stored);
    shot("line-entered");

    clickBox("按钮EX_库存_入库_确认入库");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, lookUpPromisedMs()));
    const std::vector<Json::Value> booked = clinic->Received("outpatient_6004");
    ASSERT_EQ(booked.size(), 1u);
    const TextArray lines = Text::FromUtf8(TextMember(booked[0], "data")).Split("\r\n");
    ASSERT_EQ(lines.size(), 2u);
    JsonObject line;
    ASSERT_TRUE(line.Parse(lines[1]));
    EXPECT_EQ(line.GetString("sale_price").ToUtf8(), c.stored);
    EXPECT_EQ(line.GetString("inbound_qty").ToUtf8(), "1000");
    EXPECT_EQ(line.GetString("inbound_amount").ToUtf8(), "12.00");
}

INSTANTIATE_TEST_SUITE_P(FixedSalePrice,
                         StockInSalePrice,
                         testing::Values(SalePriceCase{"FilledByTheDesk", "", "0.03999", "0.03128"},
                                         SalePriceCase{"TheDrugsOwn", "0.08", "0.08", "0.08"}),
                         [](const testing::TestParamInfo<SalePriceCase>& info) {
                             return std::string(info.param.name);
                         });
