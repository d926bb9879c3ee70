/*
 * Checks how the server's replies for the charge and pharmacy desks become queue rows, a visit
 * sheet, sold packages and a payment status. Queue tests hand reply text to ParseVisitQueue. Sheet
 * tests start from document() or a smaller object, wrap it with sheetReply() and look at what
 * ParseVisitSheet returns. The QueueDesk passed in beside the reply changes the status texts and
 * decides which lines a sheet holds. State "0" gives an empty optional, which is kept apart from a
 * successful reply with nothing in it.
 */
#include "core/replies/ChargeReplies.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>

namespace {

ServerReply reply(const std::string& utf8)
{
    return ServerReply::FromText(Text::FromUtf8(utf8));
}

// A detail reply whose "data" is the document's JSON text, as the server sends it.
ServerReply sheetReply(const JsonObject& document, const char* state = "1")
{
    JsonObject message;
    message.SetString("type", "outpatient_2001");
    message.SetString("state", state);
    // The document goes in as a string, not as an object, so the parser has to parse twice: first
    // the reply, then the text under "data".
    message.SetString("data", document.ToText());
    return ServerReply::FromText(message.ToText());
}

// Key "1" is the name, "2" the quantity, "4" the unit price and "5" the remark. A bar closes each
// item, the last one too.
const char* const kFeeLines =
    R"({"1":"针灸","2":"2","3":"次","4":"12.5","5":"-"}|{"1":"推拿","2":"1","3":"次","4":"120","5":"充值"}|)";
// The three literals join into one string whose entries end in "//". The remark on the sheet comes
// from tisane.
const char* const kHerbLines =
    R"({"tcmname":"半夏","qty":"10","sale_unit":"g","price_per_unit":"0.35","tisane":""}//)"
    R"({"tcmname":"甘草","qty":"6","sale_unit":"g","price_per_unit":"0.08","tisane":"自备"}//)"
    R"({"tcmname":"砂仁","qty":"3","sale_unit":"1000g/袋","price_per_unit":"1.50","tisane":"后下"}//)";

JsonObject document()
{
    JsonObject d;
    d.SetString("medical_record_number", "MZ1");
    d.SetString("project_1", Text::FromUtf8(kFeeLines));
    d.SetString("project_2", Text::FromUtf8(kHerbLines));
    // Seven doses: a herb's amount is price × quantity × this number, so changing it moves the
    // herb amounts expected below.
    d.SetString("project_2_number", "7");
    d.SetString("project_2_med_instr", R"({"1":"1日1剂","2":"1日3次","3":"每次100ml","4":"饭前服用","5":"忌生冷"})");
    d.SetString("amount", "88.8");
    return d;
}

} // namespace

TEST(VisitQueue, RowsKeepTheirTextAndShowTheDesksStatus)
{
    // The data has blanks around its entries and a closing bar. Rows come out trimmed, and the
    // empty piece after the last bar makes no row.
    const auto rows = ParseVisitQueue(
        reply(
            R"({"state":"1","data":"  {\"name\":\"王芳\",\"gender\":\"1\",\"time_appointment\":\"09:30\",)"
            R"(\"reception_status_data\":\"已收\"} | {\"name\":\"李\",\"gender\":\"2\",\"reception_status_data\":\"已收费\"}|"})"),
        QueueDesk::Charge);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].rowText.ToUtf8(),
              R"({"name":"王芳","gender":"1","time_appointment":"09:30","reception_status_data":"已收"})");
    EXPECT_EQ((*rows)[0].gender, Text("女"));
    EXPECT_EQ((*rows)[0].status, Text("已收"));
    EXPECT_EQ((*rows)[0].statusColour, 0xFF606060u);
    EXPECT_EQ((*rows)[1].gender, Text("2"));
    // 已收费 begins with 已收 but is not matched to it: a status without an entry of its own shows as
    // empty.
    EXPECT_TRUE((*rows)[1].status.IsEmpty());
    EXPECT_FALSE(ParseVisitQueue(reply(R"({"state":"0","data":""})"), QueueDesk::Charge).has_value());
    EXPECT_TRUE(ParseVisitQueue(reply(R"({"state":"1","data":"  "})"), QueueDesk::Pharmacy)->empty());
}

TEST(VisitQueue, StatusTextsAndColoursPerDesk)
{
    struct Case
    {
        const char* status;
        const char* charge;
        uint32_t chargeColour;
        const char* pharmacy;
        uint32_t pharmacyColour;
    };
    const Case cases[] = {
        {"已收", "已收", 0xFF606060u, "待发药", 0xFF008000u},
        {"欠费", "欠费", 0xFFFF0000u, "欠费", 0xFFFF0000u},
        {"待收", "待收", 0xFFFF8000u, "待收", 0xFFFF8000u},
        {"待诊", "待诊", 0xFF008000u, "待诊", 0xFFFF8000u},
        {"已发药", "已发药", 0xFF606060u, "已发", 0xFF606060u},
        {"已收费", "", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        uint32_t colour = 0;
        EXPECT_EQ(QueueStatusText(c.status, QueueDesk::Charge, &colour), Text(c.charge));
        // A status without a text has no colour to check. The 0 in its table row is a filler, and
        // colour may still hold what it held before the call.
        if (*c.charge != '\0') {
            EXPECT_EQ(colour, c.chargeColour);
        }
        EXPECT_EQ(QueueStatusText(c.status, QueueDesk::Pharmacy, &colour), Text(c.pharmacy));
        if (*c.pharmacy != '\0') {
            EXPECT_EQ(colour, c.pharmacyColour);
        }
    }
    EXPECT_EQ(GenderText("0"), Text("男"));
    EXPECT_EQ(GenderText("-1"), Text("未知"));
}

TEST(VisitSheet, FeeRowsThenHerbRowsWithTheirAmounts)
{
    const auto sheet = ParseVisitSheet(sheetReply(document()), QueueDesk::Charge);
    ASSERT_TRUE(sheet.has_value());
    // Two fee items come first, then three herbs. The ordinal starts again at 1 for the herbs, so
    // it does not identify a line; the index does.
    ASSERT_EQ(sheet->lines.size(), 5u);
    const SheetLine& fee = sheet->lines[0];
    EXPECT_EQ(fee.ordinal, Text("1"));
    EXPECT_EQ(fee.name, Text("针灸"));
    EXPECT_EQ(fee.price, Text("12.5"));
    EXPECT_EQ(fee.amount, Text("25.00"));
    EXPECT_EQ(fee.remarkColour, 0xFFFF0000u);
    EXPECT_TRUE(fee.ticked);
    EXPECT_EQ(sheet->lines[1].ordinal, Text("2"));
    EXPECT_EQ(sheet->lines[1].remark, Text("充值"));

    const SheetLine& pinellia = sheet->lines[2];
    EXPECT_EQ(pinellia.ordinal, Text("1"));
    // 0.35 × 10 × 7 doses = 24.50. Fee items are not multiplied by the doses: 12.5 × 2 stays
    // 25.00.
    EXPECT_EQ(pinellia.amount, Text("24.50"));
    EXPECT_TRUE(pinellia.ticked);
    EXPECT_TRUE(pinellia.remark.IsEmpty());
    // 自备 takes the tick off the line and is shown as its remark.
    const SheetLine& ownSupply = sheet->lines[3];
    EXPECT_FALSE(ownSupply.ticked);
    EXPECT_EQ(ownSupply.remark, Text("自备"));
    EXPECT_EQ(ownSupply.remarkColour, 0xFFFF8000u);
    // A "/" inside a herb's own text does not cut its line.
    EXPECT_EQ(sheet->lines[4].unit, Text("1000g/袋"));
    EXPECT_EQ(sheet->lines[4].ordinal, Text("3"));

    EXPECT_EQ(sheet->amount, Text("88.80"));
    EXPECT_EQ(sheet->dosesText, Text("剂数：7 剂"));
    EXPECT_EQ(sheet->usageLine, Text("服药说明：1日1剂   1日3次   每次100ml   饭前服用"));
    // Instruction keys "1" to "4" form the usage line, and "5" goes to the advice line.
    EXPECT_EQ(sheet->adviceLine, Text("医嘱事项：忌生冷"));
    EXPECT_EQ(sheet->feeItemsText.ToUtf8(), kFeeLines);
}

TEST(VisitSheet, ArrearsOnlyBelowZero)
{
    // -0.004 is below zero but rounds to 0.00, so it shows no arrears.
    const struct
    {
        const char* unpaid;
        const char* arrears;
    } cases[] = {{"-20", "欠费金额：-20.00"}, {"0", ""}, {"15", ""}, {"", ""}, {"-0.004", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unpaid);
        JsonObject d = document();
        d.SetString("unpaid_amount", c.unpaid);
        EXPECT_EQ(ParseVisitSheet(sheetReply(d), QueueDesk::Charge)->arrearsText, Text(c.arrears));
    }
}

TEST(VisitSheet, MissingAndBrokenMembers)
{
    JsonObject d;
    d.SetString("project_1", "not json|");
    d.SetString("project_2", R"({"tcmname":"黄芪","qty":"10","price_per_unit":"0.12"}//)");
    d.SetString("project_2_number", "seven");
    const auto sheet = ParseVisitSheet(sheetReply(d), QueueDesk::Charge);
    ASSERT_TRUE(sheet.has_value());
    // Neither broken member drops a line. "not json" gives a fee row with empty cells; the herb is
    // readable, but "seven" counts as 0 doses and 0.12 × 10 × 0 = 0.00.
    ASSERT_EQ(sheet->lines.size(), 2u);
    EXPECT_TRUE(sheet->lines[0].name.IsEmpty());
    EXPECT_EQ(sheet->lines[0].amount, Text("0.00"));
    EXPECT_EQ(sheet->lines[1].amount, Text("0.00"));
    EXPECT_EQ(sheet->dosesText, Text("剂数：0 剂"));
    // Four empty parts still have three separators of three blanks between them, hence the nine
    // blanks after the label.
    EXPECT_EQ(sheet->usageLine, Text("服药说明：         "));
    EXPECT_EQ(sheet->adviceLine, Text("医嘱事项："));
    EXPECT_EQ(sheet->amount, Text("0.00"));
    EXPECT_FALSE(ParseVisitSheet(sheetReply(document(), "0"), QueueDesk::Charge).has_value());
}

TEST(VisitSheet, ThePharmacySeesHerbsOnlyAndTheNestedAddress)
{
    JsonObject address;
    address.SetString("name", "王芳");
    address.SetString("phone_number", "15857129930");
    address.SetString("address", "解放路 210 号");
    JsonObject d = document();
    d.SetValue("address_data", address);
    const auto sheet = ParseVisitSheet(sheetReply(d), QueueDesk::Pharmacy);
    ASSERT_TRUE(sheet.has_value());
    ASSERT_EQ(sheet->lines.size(), 3u);
    EXPECT_EQ(sheet->lines[0].name, Text("半夏"));
    EXPECT_TRUE(sheet->feeItemsText.IsEmpty());
    EXPECT_EQ(sheet->address.address, Text("解放路 210 号"));
    EXPECT_EQ(sheet->recordNumber, Text("MZ1"));
}

TEST(Settlement, PackagesSoldWithTheVisitTimesTheirQuantity)
{
    const Text items = Text::FromUtf8(
        R"({"1":"推拿十次卡","2":"2","4":"1000.00","5":"充值","6":{"project_name":"推拿十次卡","recharge_amount":"10","gift_amount":"2"},"7":"1797476400"}|)"
        R"({"1":"针灸","2":"1","4":"80.00","5":"-","6":null,"7":"1797476400"}|)");
    // Quantity 2 turns a recharge of 10 into 20.00 and a gift of 2 into 4.00, and key "7" becomes
    // "time". The second item, with null under "6", adds no package.
    EXPECT_EQ(PackagesSoldWithVisit(items).ToUtf8(),
              R"({"gift_amount":"4.00","project_name":"推拿十次卡","recharge_amount":"20.00","time":"1797476400"}&&&)");
    EXPECT_TRUE(PackagesSoldWithVisit("").IsEmpty());
    EXPECT_EQ(ParsePaymentReply(reply(R"({"state":"1","payment_status":"欠费"})")), Text("欠费"));
    EXPECT_FALSE(ParsePaymentReply(reply(R"({"state":"0","payment_status":"欠费"})")).has_value());
}
