/*
 * Checks how a visit list and a single visit record are read from the server's replies.
 * ParseVisitList cuts data at bars into entries; ParseRecordLoad reads one object with the
 * address, usage and amounts nested inside it. In both, unreadable content under state "1" gives
 * an empty entry or record, while a failed state gives no value.
 */
#include "core/replies/OutpatientVisits.h"

#include <gtest/gtest.h>

namespace {

ServerReply reply(const char* json)
{
    return ServerReply::FromText(Text(json));
}

TEST(OutpatientVisitsTest, AListIsCutAtBarsWithBlanksAndEmptyPiecesDropped)
{
    const auto entries = ParseVisitList(reply(
        R"({"state":"1","data":" {\"medical_record_number\":\"M1\",\"gender\":\"1\",\"Initial\":\"1\"} |not json| "})"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].recordNumber, Text("M1"));
    EXPECT_EQ((*entries)[0].genderIndex, 1);
    EXPECT_EQ((*entries)[0].visitKindIndex, 1);
    // An entry that does not parse keeps its text and reads empty: no gender is chosen for it.
    EXPECT_EQ((*entries)[1].text, Text("not json"));
    EXPECT_EQ((*entries)[1].recordNumber, Text());
    EXPECT_EQ((*entries)[1].genderIndex, -1);

    // A missing state counts as a failure just as "0" does, but missing data under state "1" is an
    // empty list.
    EXPECT_FALSE(ParseVisitList(reply(R"({"state":"0","data":"{}"})")).has_value());
    EXPECT_FALSE(ParseVisitList(reply(R"({"data":"{}"})")).has_value());
    EXPECT_TRUE(ParseVisitList(reply(R"({"state":"1"})"))->empty());
}

TEST(OutpatientVisitsTest, ARecordReadsItsModulesAddressUsageAndAmount)
{
    // Usage and amounts are JSON strings inside the data string, hence the three backslashes
    // before their quotes; address_data is a plain object and needs one.
    const auto record = ParseRecordLoad(
        reply(R"({"state":"1","data":"{\"module_list\":\"主诉-备注-\",\"chief_complaint\":\"a//b\",\"备注\":\"x\",)"
              R"(\"address_id\":\"7\",\"address_data\":{\"name\":\"张\",\"phone_number\":\"1\",\"address\":\"杭\"},)"
              R"(\"project_2_med_instr\":\"{\\\"1\\\":\\\"1日1剂\\\",\\\"5\\\":\\\"忌口\\\"}\",)"
              R"(\"amount_details\":\"{\\\"charge_amount\\\":\\\"9.00\\\"}\"}"})"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->moduleList, Text("主诉-备注-"));
    // 主诉 is stored under chief_complaint, and Module finds it by its label. A label without a
    // mapping, such as 备注, is its own member name.
    EXPECT_EQ(record->Module(Text("主诉")), Text("a//b"));
    EXPECT_EQ(record->Module(Text("备注")), Text("x"));
    EXPECT_EQ(record->addressId, Text("7"));
    EXPECT_EQ(record->recipient, Text("张"));
    EXPECT_EQ(record->deliveryAddress, Text("杭"));
    // Key "1" lands at index 0 and "5" at index 4; the missing "2" reads as empty.
    EXPECT_EQ(record->usage[0], Text("1日1剂"));
    EXPECT_EQ(record->usage[1], Text());
    EXPECT_EQ(record->usage[4], Text("忌口"));
    EXPECT_EQ(record->chargeAmount, Text("9.00"));

    // A record that does not parse is an empty one; a failed reply is none.
    EXPECT_EQ(ParseRecordLoad(reply(R"({"state":"1","data":"oops"})"))->moduleList, Text());
    EXPECT_FALSE(ParseRecordLoad(reply(R"({"state":"2","data":"{}"})")).has_value());
    EXPECT_EQ(RecordModuleMember(Text("望闻问切")), Text("look"));
    EXPECT_EQ(RecordModuleMember(Text("备注")), Text("备注"));
}

} // namespace
