/*
 * Checks how the server's patient replies become list rows, a profile, visits and a record view,
 * and how the patient file text and the row search work. Most tests wrap their data with
 * replyWith, hand the reply to a parser and compare the fields through u8. A reply with state "0"
 * or "2" must give no value, which is kept apart from a successful reply holding an empty list.
 * The tests share no state, so their order does not matter.
 */
#include "core/replies/PatientReplies.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A reply whose "data" is `data`, written by the JSON writer so that any text survives.
ServerReply replyWith(const char* type, const std::string& data, const char* state = "1")
{
    JsonObject reply;
    reply.SetString("type", Text(type));
    reply.SetString("state", Text(state));
    // The data goes in as one string, so any JSON inside it is escaped here and has to be parsed a
    // second time by the reader.
    reply.SetString("data", Text::FromUtf8(data));
    return ServerReply::FromText(reply.ToText());
}

// Gives a std::string that compares directly with the Chinese literals. Keep the parentheses when
// calling it: u8 straight before a quote is the language's own literal prefix.
std::string u8(const Text& text)
{
    return text.ToUtf8();
}

} // namespace

// The time is dropped and the separators may be "-", "/", "." or 年月日, so "2024.02.09 08:00" gives
// 2024年2月9日. The day must exist: 2024/2/29 passes as a leap day, while 2023-02-29 gives an empty
// text.
TEST(PatientListDate, WritesTheCalendarDateWithoutLeadingZeros)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"2025-03-07 09:05:00", "2025年3月7日"},
        {"2026-12-17 23:59:59", "2026年12月17日"},
        // Before 1970 and after 2038: the calendar date as written, whatever the time zone.
        {"1958-01-01 00:00:00", "1958年1月1日"},
        {"1969-12-31 23:30:00", "1969年12月31日"},
        {"2039-01-19 03:14:08", "2039年1月19日"},
        {"2100-02-28", "2100年2月28日"},
        {"2024/2/29", "2024年2月29日"},
        {"2024.02.09 08:00", "2024年2月9日"},
        {"2025年3月7日", "2025年3月7日"},
        // Nothing that names a day.
        {"", ""},
        {"abc", ""},
        {"2025-13-01", ""},
        {"2023-02-29", ""},
        {"2025-03", ""},
        {"20250307", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(u8(PatientListDate(Text(c.in))), c.out);
    }
}

TEST(PatientList, RowsShowNameGenderAgeAndDateAndKeepTheirText)
{
    // Four rows, with a "|" inside the third one's address. Cutting at each bar would give five
    // pieces, which the size check below would catch.
    const std::string rows =
        R"({"patient_id":"P1","name":"张三","gender":"1","age":"40","created_at":"2025-03-07 09:05:00"})"
        R"(|{"patient_id":"P2","name":"李四","gender":"-1","age":"","created_at":"1960-10-01 08:00:00"})"
        R"(|{"name":"王五","gender":"2","address":"文三路|3 幢"}|not json)";
    const auto list = ParsePatientList(replyWith("outpatient_4000", rows));
    // ASSERT stops the test here, because dereferencing an empty optional below would be undefined
    // behaviour.
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(u8((*list)[0].name), "张三");
    // The codes are "0" for 男, "1" for 女 and "-1" for 未知.
    EXPECT_EQ(u8((*list)[0].gender), "女");
    EXPECT_EQ(u8((*list)[0].age), "40");
    EXPECT_EQ(u8((*list)[0].created), "2025年3月7日");
    EXPECT_EQ(u8((*list)[1].gender), "未知");
    EXPECT_EQ(u8((*list)[1].created), "1960年10月1日");
    // A code outside the table is shown as it came; a "|" inside a string does not cut the row.
    EXPECT_EQ(u8((*list)[2].gender), "2");
    // The id is looked up in the row's kept JSON text, so that text must stay usable after
    // parsing.
    EXPECT_EQ(u8(PatientRowId((*list)[0].json)), "P1");
    EXPECT_TRUE((*list)[2].json.Contains(Text("文三路|3 幢")));
    // Not an object: its text is kept, so that list rows and cache entries stay paired.
    EXPECT_EQ(u8((*list)[3].json), "not json");
    EXPECT_EQ(u8((*list)[3].name), "");
    EXPECT_EQ(u8(PatientGenderText(Text("0"))), "男");
}

TEST(PatientList, EmptyDataAndFailures)
{
    // Pieces that are empty or blank give no row, unlike "not json" above, which keeps one. The
    // result is still a value: an empty list is a success.
    for (const char* data : {"", "|", " | |"}) {
        const auto list = ParsePatientList(replyWith("outpatient_4000", data));
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->empty()) << data;
    }
    // The row itself is readable, so only the state "0" can be the reason for the missing value.
    EXPECT_FALSE(ParsePatientList(replyWith("outpatient_4000", R"({"name":"x"})", "0")).has_value());
    EXPECT_FALSE(ParsePatientList(ServerReply::FromText(Text("not json"))).has_value());
}

TEST(PatientProfile, ReadsTheFormPackagesAndBoundNames)
{
    JsonObject package;
    package.SetString("ID", "K01");
    package.SetString("project_name", "推拿十次卡 & 艾灸");
    package.SetString("recharge_amount", "10");
    package.SetString("gift_amount", "2");
    package.SetString("price_unit", "次");
    package.SetString("selling_price", "1000.00");
    JsonObject data;
    data.SetString("patient_id", "P1001");
    data.SetString("name", "张秀英");
    data.SetString("gender", "1");
    data.SetString("age", "58");
    data.SetString("marital_status", "3");
    data.SetString("packages_id", "13805710321");
    data.SetString("package_description", package.ToText() + "&&&" + package.ToText() + "&&&");
    // Cut at each "&" this gives four pieces, one of them empty from the doubled sign. The empty
    // one is dropped and three names remain in order.
    data.SetString("patient_name_data", "张秀英&&李建国&王芳");
    const auto profile = ParsePatientProfile(replyWith("outpatient_4002", data.ToText().ToUtf8()));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(u8(profile->patientId), "P1001");
    EXPECT_EQ(profile->genderIndex, 1);
    EXPECT_EQ(profile->maritalIndex, 3);
    // The member was never set in the data, so it reads as an empty text and does not make the
    // profile fail.
    EXPECT_EQ(u8(profile->idCardNumber), "");
    // A package holding a single "&" stays whole; the trailing "&&&" gives no empty package.
    ASSERT_EQ(profile->packageTexts.size(), 2u);
    ASSERT_EQ(profile->packages.size(), 2u);
    EXPECT_EQ(u8(profile->packages[0].projectName), "推拿十次卡 & 艾灸");
    // Built from recharge_amount 10 and gift_amount 2, with full-width brackets; the unit 次 is not
    // part of it.
    EXPECT_EQ(u8(profile->packages[0].balance), "10（ + 2 ）");
    EXPECT_EQ(u8(profile->packages[0].sellingPrice), "1000.00");
    EXPECT_EQ(profile->boundPatientNames, (TextArray{Text("张秀英"), Text("李建国"), Text("王芳")}));
}

// The two codes are read by different rules. A blank gender gives -1, but "男" still gives 0. The
// marital status takes "0" and "4" but turns down "5", "-1" and even " 1" with its leading blank,
// leaving no index.
TEST(PatientProfile, GenderAndMaritalCodes)
{
    struct Case
    {
        const char* gender;
        int genderIndex;
        const char* marital;
        // Optional, so that no status stays distinct from index 0, which is a valid choice.
        std::optional<int32_t> maritalIndex;
    };
    // A file without a gender has none: read as 0 it would show 男.
    const Case cases[] = {{"1", 1, "0", 0},
                          {"", -1, "4", 4},
                          {" ", -1, "", std::nullopt},
                          {"男", 0, "5", std::nullopt},
                          {"-1", -1, "-1", std::nullopt},
                          {"0", 0, "", std::nullopt},
                          {"1", 1, " 1", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gender) + "/" + c.marital);
        JsonObject data;
        data.SetString("gender", Text(c.gender));
        data.SetString("marital_status", Text(c.marital));
        const auto profile = ParsePatientProfile(replyWith("outpatient_4002", data.ToText().ToUtf8()));
        ASSERT_TRUE(profile.has_value());
        EXPECT_EQ(profile->genderIndex, c.genderIndex);
        EXPECT_EQ(profile->maritalIndex, c.maritalIndex);
    }
    EXPECT_FALSE(ParsePatientProfile(replyWith("outpatient_4002", "{}", "0")).has_value());
}

// The time stays as sent, not shortened as in the patient list. The last row, "[1]", is no object
// but still takes its place with empty fields, so positions match the rows that came.
TEST(PatientVisits, RowsInOrder)
{
    const auto visits = ParsePatientVisits(replyWith(
        "outpatient_4004",
        R"({"time_appointment":"2026-11-05 09:40:00","doctor":"沈济仁","diagnosis":"眩晕","medical_record_number":"MZ1"})"
        R"(|{"time_appointment":"","medical_record_number":"MZ2"}|[1])"));
    ASSERT_TRUE(visits.has_value());
    ASSERT_EQ(visits->size(), 3u);
    EXPECT_EQ(u8((*visits)[0].timeAppointment), "2026-11-05 09:40:00");
    EXPECT_EQ(u8((*visits)[0].doctor), "沈济仁");
    EXPECT_EQ(u8((*visits)[0].diagnosis), "眩晕");
    EXPECT_EQ(u8((*visits)[1].recordNumber), "MZ2");
    EXPECT_EQ(u8((*visits)[2].recordNumber), "");
    EXPECT_FALSE(ParsePatientVisits(replyWith("outpatient_4004", "", "2")).has_value());
}

TEST(RecordView, ModulesItemsHerbsPatientAndUsage)
{
    JsonObject record;
    record.SetString("chief_complaint", "头痛三日//伴恶寒");
    record.SetString("diagnosis", "感冒");
    record.SetString("gender", "1");
    record.SetString("name", "张秀英");
    record.SetString("doctor", "沈济仁");
    // Items are cut at "|" and the keys "1" to "6" fill cells 0 to 5. The sixth holds JSON as an
    // escaped string and must come out unescaped.
    record.SetString(
        "project_1",
        R"({"1":"挂号费","2":"1","3":"次","4":"30","5":"已收","6":"{\"ID\":\"F01\"}"}|{"1":"针灸","2":"2"}|{"1":"推拿"})");
    std::string herbs;
    // Seven herbs, each closed by "//", so the last separator must not add an eighth. Only index 1
    // has a decoction, which shows that the value stays with its own herb.
    for (int i = 0; i < 7; ++i) {
        herbs += R"({"tcmname":"药)" + std::to_string(i) + R"(","qty":"9","sale_unit":"克","tisane":")"
                 + (i == 1 ? "后下" : "") + R"(","note":"a/b"}//)";
    }
    record.SetString("project_2", Text::FromUtf8(herbs));
    record.SetString("project_2_med_instr",
                     R"({"1":"1日1剂","2":"1日3次","3":"每次100ml","4":"饭前服用","5":"忌辛辣"})");
    // The list is cut at "-" into five pieces; the two empty ones are dropped. 其他 has no text in
    // the record but keeps its place with an empty one.
    const RecordViewData view = ReadRecordView(Text("主诉-诊断--其他-"), record.ToText());
    ASSERT_EQ(view.modules.size(), 3u);
    EXPECT_EQ(u8(view.modules[0].caption), "主诉");
    // The stored "//" becomes a CR LF line break in the view.
    EXPECT_EQ(u8(view.modules[0].text), "头痛三日\r\n伴恶寒");
    EXPECT_EQ(u8(view.modules[1].text), "感冒");
    EXPECT_EQ(u8(view.modules[2].caption), "其他");
    EXPECT_EQ(u8(view.modules[2].text), "");
    ASSERT_EQ(view.items.size(), 3u);
    EXPECT_EQ(u8(view.items[0][0]), "挂号费");
    EXPECT_EQ(u8(view.items[0][4]), "已收");
    EXPECT_EQ(u8(view.items[0][5]), R"({"ID":"F01"})");
    // Herb texts holding a single "/" are not cut.
    ASSERT_EQ(view.herbs.size(), 7u);
    EXPECT_EQ(u8(view.herbs[1].decoction), "后下");
    EXPECT_EQ(u8(view.herbs[0].decoction), "");
    EXPECT_EQ(u8(view.herbs[6].name), "药6");
    EXPECT_EQ(u8(view.gender), "女");
    // Parts "1" to "4" are joined with three spaces, and part "5" goes to the advice instead.
    EXPECT_EQ(u8(view.usage), "1日1剂   1日3次   每次100ml   饭前服用");
    EXPECT_EQ(u8(view.advice), "忌辛辣");

    // An empty record must read without failing. Its gender is an empty text, not 未知, which needs
    // the code "-1".
    const RecordViewData empty = ReadRecordView(Text(), Text("{}"));
    EXPECT_TRUE(empty.modules.empty());
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(empty.herbs.empty());
    EXPECT_EQ(u8(empty.gender), "");
    // Four empty parts are still joined, so three separators of three spaces leave nine spaces,
    // not an empty text.
    EXPECT_EQ(u8(empty.usage), "         ");
}

// Unlike ReadRecordView, ParsePatientRecord is given no module list, so the one in the record's
// "module_list" decides what is shown.
TEST(RecordView, TheReplyReadsItsOwnModuleList)
{
    JsonObject record;
    record.SetString("module_list", "诊断-");
    record.SetString("diagnosis", "胃痞");
    const auto view = ParsePatientRecord(replyWith("outpatient_4005", record.ToText().ToUtf8()));
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->modules.size(), 1u);
    EXPECT_EQ(u8(view->modules[0].text), "胃痞");
    EXPECT_FALSE(ParsePatientRecord(replyWith("outpatient_4005", record.ToText().ToUtf8(), "0")).has_value());
}

// The whole text is compared, so order and presence both count. Fields left unset are written as
// empty strings, not left out. With an id, "patient_id" lands between "notes" and "phone_number";
// without one the member is missing altogether.
TEST(PatientFile, MembersInKeyOrderWithThePatientOnlyWhenChanging)
{
    PatientFileFields fields;
    fields.name = "张三";
    fields.gender = "1";
    fields.age = "40";
    fields.phoneNumber = "13800000000";
    fields.maritalStatus = "-1";
    EXPECT_EQ(u8(BuildPatientFileText(fields, std::nullopt)),
              R"({"address":"","age":"40","allergies":"","gender":"1","id_card_number":"","marital_status":"-1",)"
              R"("medical_history":"","name":"张三","notes":"","phone_number":"13800000000","weight":""})");
    EXPECT_EQ(
        u8(BuildPatientFileText(fields, Text("P7"))),
        R"({"address":"","age":"40","allergies":"","gender":"1","id_card_number":"","marital_status":"-1",)"
        R"("medical_history":"","name":"张三","notes":"","patient_id":"P7","phone_number":"13800000000","weight":""})");
}

TEST(PatientListSearch, NameOrPhoneHoldsTheTypedText)
{
    const Text row(R"({"patient_id":"P1020","name":"郑国栋","phone_number":"13906815542"})");
    struct Case
    {
        const char* searched;
        bool matches;
    };
    // Blanks around the typed text are ignored and a part of the name or phone is enough, so
    // "0681" is found in 13906815542. A blank inside counts: "1390 6815" does not match. Blank
    // input matches the row.
    const Case cases[] = {{"", true},
                          {"  ", true},
                          {"郑", true},
                          {"国栋", true},
                          {" 郑国栋 ", true},
                          {"0681", true},
                          {"张", false},
                          {"1390 6815", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searched);
        EXPECT_EQ(PatientRowMatches(row, Text(c.searched)), c.matches);
    }
    // A row that cannot be read has no name or phone to match, yet an empty search still keeps it.
    EXPECT_FALSE(PatientRowMatches(Text("not json"), Text("郑")));
    EXPECT_TRUE(PatientRowMatches(Text("not json"), Text()));
}
