/*
 * Checks how replies to herb, patient, charge item and address searches become typed rows, and how
 * an expiry moment becomes a local date. replyWith() builds a reply whose data is one string, for
 * the searches a list of JSON objects separated by bars, from which the parsers read a row per
 * piece. A reply with state "0" gives no value, while a row that cannot be read still gives one
 * with empty cells. ParsePatientDetail differs in reading its members from the top level of the
 * reply instead of from data.
 */
#include "core/replies/ConsultationSearches.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Seconds west of Greenwich, so local time is UTC minus the offset and places to the east are
// negative: 16:00 UTC minus -8 hours is midnight, the next day in China.
constexpr int64_t kChina = -8 * 3600;  // UTC+8
constexpr int64_t kNewYork = 5 * 3600; // UTC-5

ServerReply replyWith(const char* type, const std::string& data, const char* state = "1")
{
    JsonObject reply;
    reply.SetString("type", Text(type));
    reply.SetString("state", Text(state));
    reply.SetString("data", Text::FromUtf8(data));
    return ServerReply::FromText(reply.ToText());
}

// Gives std::string, so that a failed EXPECT_EQ prints readable text. Keep the parenthesis right
// after the name: u8 directly before a quote is the prefix of a UTF-8 literal.
std::string u8(const Text& text)
{
    return text.ToUtf8();
}

} // namespace

TEST(ExpiryDate, IsTheLocalDateOfTheMomentIn64BitSeconds)
{
    struct Case
    {
        const char* seconds;
        int64_t west;
        const char* date;
    };
    // The last number does not fit in 64 bits. Its expected date lies about 10^14 seconds after
    // 1970, so the value is limited before the calendar arithmetic. An empty text and "soon" both
    // read as 0, and New York's five hours then move the date back into 1969.
    const Case cases[] = {
        // Midnight UTC: that day east of Greenwich, the day before west of it.
        {"2208988800", kChina, "2040年1月1日"},
        {"2208988800", kNewYork, "2039年12月31日"},
        {"2208988800", 0, "2040年1月1日"},
        // 16:00 UTC is already the next day in China.
        {"1843660800", kChina, "2028年6月4日"},
        {"1843660800", kNewYork, "2028年6月3日"},
        // Past the 32-bit limit and far beyond it.
        {"2147483648", 0, "2038年1月19日"},
        {"4102444800", kChina, "2100年1月1日"},
        // Leading blanks and a sign are read; the number ends at the first other character.
        {"  1843660800xyz", kChina, "2028年6月4日"},
        {"-86400", 0, "1969年12月31日"},
        // No number is the epoch, shown in local time.
        {"", kChina, "1970年1月1日"},
        {"soon", kNewYork, "1969年12月31日"},
        // Absurd values give a date, never an overflow.
        {"99999999999999999999999", kChina, "3170843年11月7日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + " west " + std::to_string(c.west));
        EXPECT_EQ(u8(ExpiryDateText(Text(c.seconds), c.west)), c.date);
    }
}

TEST(HerbSearch, ReadsTheSevenColumnsAsWritten)
{
    // The bar in "甘肃|陇西" sits inside a quoted string and does not end the row; the bars after the
    // object and after "not json" do.
    const auto rows = ParseHerbSearch(
        replyWith("outpatient_1002",
                  R"({"herbid":"H0001","name":"黄芪","sale_price":"0.120","sale_unit":"g","stock_quantity":"3837.50",)"
                  R"("origin":"甘肃|陇西","expiration_date":"2208988800"}|not json|)"),
        kNewYork);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    const HerbSearchRow& herb = (*rows)[0];
    EXPECT_EQ(u8(herb.herbId), "H0001");
    EXPECT_EQ(u8(herb.name), "黄芪");
    // Prices and quantities stay text as the server wrote them. Going through a number would lose
    // the last zero of "0.120".
    EXPECT_EQ(u8(herb.salePrice), "0.120");
    EXPECT_EQ(u8(herb.saleUnit), "g");
    EXPECT_EQ(u8(herb.stockQuantity), "3837.50");
    EXPECT_EQ(u8(herb.origin), "甘肃|陇西");
    EXPECT_EQ(u8(herb.expiry), "2039年12月31日");
    // A row that does not parse still gets its row: empty cells and the epoch's date.
    EXPECT_TRUE((*rows)[1].name.IsEmpty());
    EXPECT_EQ(u8((*rows)[1].expiry), "1969年12月31日");

    // State "0" gives no value although data holds a readable row, and state "1" with empty data
    // gives a list without rows. That is how a caller tells a failed search from one that found
    // nothing.
    EXPECT_FALSE(ParseHerbSearch(replyWith("outpatient_1002", R"({"name":"黄芪"})", "0"), 0).has_value());
    EXPECT_TRUE(ParseHerbSearch(replyWith("outpatient_1002", ""), 0)->empty());
}

TEST(PatientSearch, KeepsEachRowAndMapsTheGender)
{
    const std::string first = R"({"patient_id":"P1","name":"张秀英","gender":"1","age":"58","phone_number":"138",)"
                              R"("address":"文三路|3 幢","package_description":"推拿十次卡"})";
    // Five pieces give five rows. The last one, [], is valid JSON but no object and has no bar
    // after it, yet it counts as a row, with an empty gender.
    const auto rows = ParsePatientSearch(replyWith("outpatient_1004",
                                                   first
                                                       + R"(|{"patient_id":"P2","gender":"-1"}|)"
                                                         R"({"gender":"0"}|{"gender":"2"}|[])"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 5u);
    // The row keeps its exact JSON text beside the parsed cells. ParsePickedPatient below reads a
    // text of the same shape.
    EXPECT_EQ(u8((*rows)[0].text), first);
    EXPECT_EQ(u8((*rows)[0].address), "文三路|3 幢");
    EXPECT_EQ(u8((*rows)[0].packageDescription), "推拿十次卡");
    // The codes are 1, -1, 0, 2 and a missing one. "2" has no text of its own and is passed
    // through.
    const char* genders[] = {"女", "未知", "男", "2", ""};
    for (size_t i = 0; i < rows->size(); ++i) {
        EXPECT_EQ(u8((*rows)[i].gender), genders[i]) << i;
    }
    EXPECT_FALSE(ParsePatientSearch(replyWith("outpatient_1004", first, "")).has_value());

    const PickedPatient picked =
        ParsePickedPatient(Text::FromUtf8(R"({"patient_id":"P1","name":"张","address_id":"17"})"));
    EXPECT_EQ(u8(picked.patientId), "P1");
    EXPECT_EQ(u8(picked.addressId), "17");
    EXPECT_TRUE(picked.packageDescription.IsEmpty());
    EXPECT_TRUE(ParsePickedPatient(Text("garbage")).patientId.IsEmpty());
}

TEST(PatientSearch, GenderTextGivesTheGenderBoxEntry)
{
    // Besides the words, a leading number is read: " 1x" gives 1 and stops at the x. Empty text
    // gives 0, the same entry as 男, so a missing gender has to be told apart before this mapping,
    // as the genderless detail below expects.
    const std::pair<const char*, int32_t> cases[] = {
        {"男", 0}, {"女", 1}, {"未知", 0}, {" 1x", 1}, {"-1", -1}, {"", 0}};
    for (const auto& [text, entry] : cases) {
        EXPECT_EQ(GenderEntryOfText(Text(text)), entry) << text;
    }
}

TEST(PatientDetail, ReadsTheTopLevelMembers)
{
    const ServerReply reply = ServerReply::FromText(Text::FromUtf8(
        R"({"type":"outpatient_1006","state":"1","name":"王芳","gender":"1","age":"41","phone_number":"158",)"
        R"("address":"西湖","id_card_number":"3301","blood_type":"A","marital_status":"4","occupation":"教师",)"
        R"("weight":"55","nationality":"汉族","emergency_contact_phone":"杭州一中"})"));
    const auto detail = ParsePatientDetail(reply);
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(u8(detail->name), "王芳");
    EXPECT_EQ(detail->genderEntry, 1);
    EXPECT_EQ(detail->maritalEntry, 4);
    EXPECT_EQ(u8(detail->emergencyContactPhone), "杭州一中");
    EXPECT_EQ(u8(detail->nationality), "汉族");

    const auto bare =
        ParsePatientDetail(ServerReply::FromText(Text(R"({"state":"1","gender":"x","marital_status":"-1"})")));
    ASSERT_TRUE(bare.has_value());
    // A gender that is present but holds no number gives entry 0, unlike the absent one further
    // down, which gives -1.
    EXPECT_EQ(bare->genderEntry, 0);
    EXPECT_EQ(bare->maritalEntry, -1);
    EXPECT_TRUE(bare->name.IsEmpty());
    // Details without a gender choose none, rather than 男.
    const auto genderless = ParsePatientDetail(ServerReply::FromText(Text(R"({"state":"1","name":"x"})")));
    ASSERT_TRUE(genderless.has_value());
    EXPECT_EQ(genderless->genderEntry, -1);
    EXPECT_FALSE(ParsePatientDetail(ServerReply::FromText(Text(R"({"state":"0","name":"x"})"))).has_value());
}

TEST(ChargeItemSearch, ReadsTheItemsAndTellsPlainFeesFromPackages)
{
    const auto rows = ParseChargeItemSearch(
        replyWith("outpatient_1014",
                  R"({"ServiceType":"办卡套餐","project_name":"推拿十次卡","selling_price":"800.0","price_unit":"次",)"
                  R"("recharge_amount":"","gift_amount":"2","consumption_amount":"1"}|{"ServiceType":"理疗费"})"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(u8((*rows)[0].sellingPrice), "800.0");
    // An empty amount stays empty rather than turning into 0.
    EXPECT_TRUE((*rows)[0].rechargeAmount.IsEmpty());
    EXPECT_EQ(u8((*rows)[0].giftAmount), "2");
    EXPECT_FALSE((*rows)[0].IsPlainFee());
    EXPECT_TRUE((*rows)[1].IsPlainFee());
    // The service type alone decides: these rows hold nothing else and are plain fees, while 办卡套餐
    // above is not.
    for (const char* type : {"挂号费", "其他费用", "治疗费", "理疗费"}) {
        EXPECT_TRUE(ParseChargeItemRow(Text::FromUtf8(std::string(R"({"ServiceType":")") + type + "\"}")).IsPlainFee());
    }
    EXPECT_FALSE(ParseChargeItemSearch(replyWith("outpatient_1014", "", "0")).has_value());
}

TEST(AddressSearch, ReadsTheNestedAddress)
{
    JsonObject address;
    address.SetString("name", Text("李建国"));
    address.SetString("phone_number", Text("139"));
    address.SetString("address", Text("文三路 138 号|3 幢"));
    JsonObject row;
    row.SetString("ID", Text("17"));
    // The address is stored as JSON text inside the row, so its quotes are escaped and its bar
    // sits two levels deep. That bar must not cut the row.
    row.SetString("data", address.ToText());
    const auto rows = ParseAddressSearch(replyWith("outpatient_1015", row.ToUtf8() + R"(|{"ID":"18","data":"oops"})"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(u8((*rows)[0].id), "17");
    EXPECT_EQ(u8((*rows)[0].address), "文三路 138 号|3 幢");
    EXPECT_EQ(u8((*rows)[0].text), row.ToUtf8());
    // Nested data that is not JSON costs the row its address cells, not its ID.
    EXPECT_EQ(u8((*rows)[1].id), "18");
    EXPECT_TRUE((*rows)[1].name.IsEmpty());

    // The lookup's data is one object, not a list. Broken data again gives a value with empty
    // members, while state "0" gives none.
    const auto one = ParseAddressLookup(replyWith("outpatient_1016", row.ToUtf8()));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(u8(one->name), "李建国");
    EXPECT_EQ(u8(one->phoneNumber), "139");
    const auto broken = ParseAddressLookup(replyWith("outpatient_1016", "not an object"));
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->id.IsEmpty() && broken->address.IsEmpty());
    EXPECT_FALSE(ParseAddressLookup(replyWith("outpatient_1016", row.ToUtf8(), "0")).has_value());
}
