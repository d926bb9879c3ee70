/*
 * Loads the clinic's data document and checks that it holds the records, statuses, amounts and
 * dates which the client reads. The fixture loads the document anew before each of its tests, and
 * these reach the records by name through list(). The two tests without the fixture cover the ways
 * in: broken documents and a missing path must be refused, and dates must be read or refused by
 * their exact form.
 */
#include "support/clinic/ClinicData.h"

#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>

namespace {

class ClinicDataSet : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        std::optional<ClinicData> loaded = ClinicData::Load(ClinicData::DefaultPath(), &error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // an empty optional.
        ASSERT_TRUE(loaded.has_value()) << error;
        data.emplace(std::move(*loaded));
    }

    // The reference points into data, so it stays valid while the test runs. A name the root lacks
    // reads as a JSON null, which has size 0 and gives a loop nothing to visit.
    const Json::Value& list(const char* name) const { return data->Root()[name]; }

    std::optional<ClinicData> data;
};

// An amount has digits before its point and two places after it. In "38.50" the point is at 2 and
// the size is 5, so 5 - 2 == 3 holds. "38.5" and ".50" fail, and so does "-1.00", as a sign is not
// among the characters let through.
bool isAmount(const std::string& text)
{
    const size_t point = text.find('.');
    return !text.empty() && point != std::string::npos && point > 0 && text.size() - point == 3
           && text.find_first_not_of("0123456789.") == std::string::npos;
}

// Searches the values of each record, not the member names, and stops at the first hit. An empty
// list gives false. Each record must be a JSON object, as getMemberNames() does not take an array
// or a text.
bool anyTextHolds(const Json::Value& records, char character)
{
    for (const Json::Value& record : records) {
        for (const std::string& key : record.getMemberNames()) {
            if (TextMember(record, key.c_str()).find(character) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST_F(ClinicDataSet, HoldsWhatThePagesNeed)
{
    using namespace std::chrono;
    EXPECT_EQ(data->Today(), year_month_day(year(2026), December, day(17)));
    EXPECT_EQ(list("patients").size(), 20u);
    EXPECT_EQ(list("herbs").size(), 50u);
    EXPECT_GE(list("departments").size(), 3u);
    EXPECT_GE(list("staff").size(), 4u);
    for (const char* name : {"purchase_receipts", "packages", "formula_categories", "formulas", "payments"}) {
        // empty() is also true for a JSON null, so a list that is missing altogether fails here
        // too.
        EXPECT_FALSE(list(name).empty()) << name;
    }

    // The set drops repeats. Equality therefore asks that each of the six statuses occurs at least
    // once and that no other text occurs, whatever the number of visits with each.
    std::set<std::string> statuses;
    for (const Json::Value& visit : list("visits")) {
        statuses.insert(TextMember(visit, "reception_status_data"));
    }
    EXPECT_EQ(statuses, (std::set<std::string>{"待诊", "正在接诊", "待收", "已收", "欠费", "已发药"}));

    std::set<std::string> feeKinds;
    for (const Json::Value& item : list("fee_items")) {
        const std::string kind = TextMember(item, "ServiceType");
        // Either of these two kinds will do, so both are folded into one label. A document with
        // just one of them still gives the expected set.
        feeKinds.insert(kind == "治疗费" || kind == "理疗费" ? "治疗费|理疗费" : kind);
    }
    EXPECT_EQ(feeKinds, (std::set<std::string>{"挂号费", "治疗费|理疗费", "其他费用", "办卡套餐"}));

    // The list separators inside texts, which the client must not cut at.
    EXPECT_TRUE(anyTextHolds(list("patients"), '|'));
    EXPECT_TRUE(anyTextHolds(list("patients"), '&'));
}

TEST_F(ClinicDataSet, RecordsAreWellFormed)
{
    std::set<std::string> herbIds;
    for (const Json::Value& herb : list("herbs")) {
        SCOPED_TRACE(TextMember(herb, "name"));
        herbIds.insert(TextMember(herb, "herbid"));
        EXPECT_TRUE(isAmount(TextMember(herb, "sale_price")));
        EXPECT_TRUE(isAmount(TextMember(herb, "purchase_price")));
        EXPECT_FALSE(TextMember(herb, "stock_quantity").empty());
        EXPECT_FALSE(TextMember(herb, "expiration_date").empty());
    }
    // Repeated ids would fall together in the set. With 50 herbs in the list, which the test above
    // demands, 50 distinct ids mean that no two herbs share one.
    EXPECT_EQ(herbIds.size(), 50u);
    for (const Json::Value& visit : list("visits")) {
        SCOPED_TRACE(TextMember(visit, "medical_record_number"));
        for (const char* key : {"amount", "actual_received_amount", "unpaid_amount"}) {
            EXPECT_TRUE(isAmount(TextMember(visit, key))) << key;
        }
    }
    for (const Json::Value& payment : list("payments")) {
        EXPECT_TRUE(isAmount(TextMember(payment, "amount")));
        EXPECT_TRUE(ClinicData::ParseDate(TextMember(payment, "time")).has_value());
    }
}

// Every stored medical record carries what the client reads of it: the record view and the visit history of an
// earlier day's record, the editor of a day's visit.
TEST_F(ClinicDataSet, MedicalRecordsCarryWhatTheirReadersRead)
{
    // An ASSERT in the lambda returns from the lambda alone, so one bad record does not keep the
    // loops below from checking the next.
    const auto expectRecord = [](const Json::Value& record, std::initializer_list<const char*> members) {
        for (const char* member : members) {
            EXPECT_TRUE(record.isMember(member)) << member;
        }
        // The number of doses is a text of digits: "7" passes, while an empty text, "0" and "1.5"
        // fail.
        const std::string doses = TextMember(record, "project_2_number");
        EXPECT_TRUE(!doses.empty() && doses.find_first_not_of("0123456789") == std::string::npos && doses != "0")
            << "doses " << doses;
        // The amounts are a JSON object stored as text inside the record, so they need a second
        // parse before their members can be read.
        const std::optional<Json::Value> amounts = ParseJsonObject(TextMember(record, "amount_details"));
        ASSERT_TRUE(amounts.has_value());
        for (const char* amount : {"charge_amount", "item_amount", "prescription_amount"}) {
            EXPECT_TRUE(isAmount(TextMember(*amounts, amount))) << amount;
        }
        const std::string items = TextMember(record, "project_1");
        size_t from = 0;
        // The step moves from past the bar before it looks for the next one. With two items of 10
        // characters each, the bars are at 10 and 21, and from goes 0, 11, 22. The cut pays no
        // heed to JSON strings, so a bar inside an item's text would split the item and fail its
        // parse.
        for (size_t bar = items.find('|'); bar != std::string::npos; from = bar + 1, bar = items.find('|', from)) {
            const std::optional<Json::Value> item = ParseJsonObject(items.substr(from, bar - from));
            ASSERT_TRUE(item.has_value()) << items;
            const std::string status = TextMember(*item, "5");
            EXPECT_TRUE(status == "-" || status == "充值" || status == "消费") << status;
            EXPECT_TRUE(isAmount(TextMember(*item, "4")));
        }
        // After the loop from is just behind the last bar, so any text left without a closing bar
        // makes the two differ. A record without items passes with 0 == 0.
        EXPECT_EQ(from, items.size()) << "each item ends with |";
    };
    for (const Json::Value& record : list("records")) {
        SCOPED_TRACE(TextMember(record, "medical_record_number"));
        expectRecord(record,
                     {"name",
                      "gender",
                      "age",
                      "phone_number",
                      "doctor",
                      "time_appointment",
                      "module_list",
                      "project_1",
                      "project_2",
                      "project_2_number",
                      "project_2_med_instr",
                      "amount_details"});
    }
    // These records are read as an object keyed by number, so the loop goes over its names. They
    // need no patient details such as name or age, but must have an address_id.
    for (const std::string& number : list("visit_records").getMemberNames()) {
        SCOPED_TRACE(number);
        expectRecord(list("visit_records")[number],
                     {"module_list",
                      "project_1",
                      "project_2",
                      "project_2_number",
                      "project_2_med_instr",
                      "amount_details",
                      "address_id"});
    }
}

TEST(ClinicDataLoad, RefusesAnIncompleteDocument)
{
    struct Case
    {
        const char* what;
        const char* json;
    };
    // The cases get further step by step, from text that does not parse to a document with a good
    // date and clinic, where only the lists are left to cause the refusal.
    for (const Case& c : {Case{"not JSON", "{"},
                          Case{"an array", "[]"},
                          Case{"no today", R"({"clinic":{"Clinic_ID":"C1"}})"},
                          Case{"a bad today", R"({"today":"2026-13-01","clinic":{"Clinic_ID":"C1"}})"},
                          Case{"no lists", R"({"today":"2026-12-17","clinic":{"Clinic_ID":"C1"}})"}}) {
        SCOPED_TRACE(c.what);
        // Declared anew for each case, so that a message left by an earlier one cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(ClinicData::FromText(c.json, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(ClinicData::Load("/nonexistent/clinic_data.json", &error).has_value());
}

TEST(ClinicDataLoad, ReadsDates)
{
    using namespace std::chrono;
    // A time after the date is accepted and dropped. An empty optional equals no date, so a failed
    // parse fails the comparison as well.
    EXPECT_EQ(ClinicData::ParseDate("2026-12-17 09:42:10"), year_month_day(year(2026), December, day(17)));
    EXPECT_EQ(ClinicData::ParseDate("2026-02-28"), year_month_day(year(2026), February, day(28)));
    // 2026 is not a leap year, so 29 February is refused although its form is right. The last text
    // shows that only a space, not a T, may lead to the time.
    for (const char* bad : {"", "2026-02-29", "2026/12/17", "2026-12-1x", "2026-12-17T09"}) {
        EXPECT_FALSE(ClinicData::ParseDate(bad).has_value()) << bad;
    }
}
