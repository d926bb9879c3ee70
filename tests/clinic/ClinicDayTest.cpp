#include "clinic/ClinicFixture.h"
#include "common/JsonObject.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A visit through the clinic's whole day as the client's desks ask for it: finished by the doctor in this
// session, charged with the lines and amounts the doctor left, settled, dispensed, and kept with what the three
// printed sheets read (doctor, module texts, the herb fee, the visit's time).

namespace {

constexpr const char* kWaiting = "MZ20261217010";

class ClinicDay : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // The detail document of a desk's reply.
    Json::Value detail(void (*request)(const Text&), const char* number)
    {
        request(number);
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "state"), "1") << number;
        return ParseJsonObject(member(reply, "data")).value_or(Json::Value());
    }

    void finishWaitingVisit()
    {
        JsonObject record;
        record.SetString("module_list", "主诉-诊断-");
        record.SetString("chief_complaint", "头痛三天");
        record.SetString("diagnosis", "感冒（风寒证）");
        record.SetString("project_1", R"({"1":"医生挂号费","2":"1","3":"次","4":"30","5":"-","6":""}|)");
        record.SetString(
            "project_2",
            R"({"ID":"H0001","price_per_unit":"0.20","qty":"15","sale_unit":"克","tcmname":"黄芪","tisane":""}//)");
        record.SetString("project_2_number", "7");
        record.SetString("project_2_med_instr",
                         R"({"1":"1日1剂","2":"1日2次","3":"每次150ml","4":"饭后服用","5":"忌生冷"})");
        JsonObject patient;
        patient.SetString("doctor", "王若兰");
        Request_outpatient_1007(kWaiting, record.ToText(), patient.ToText(), "51.00", "30.00", "21.00");
        EXPECT_EQ(member(next(), "state"), "1");
    }
};

} // namespace

TEST_F(ClinicDay, AVisitFinishedInTheSessionIsChargedPaidAndDispensed)
{
    finishWaitingVisit();

    const Json::Value charge = detail(Request_outpatient_2001, kWaiting);
    EXPECT_EQ(member(charge, "medical_record_number"), kWaiting);
    EXPECT_EQ(member(charge, "amount"), "51.00");
    // Nothing is owed before the desk has settled.
    EXPECT_EQ(member(charge, "unpaid_amount"), "0.00");
    EXPECT_NE(member(charge, "project_1").find("医生挂号费"), std::string::npos);
    EXPECT_NE(member(charge, "project_2").find("黄芪"), std::string::npos);
    EXPECT_EQ(member(charge, "project_2_number"), "7");
    EXPECT_EQ(member(charge, "doctor"), "王若兰");
    EXPECT_EQ(member(charge, "chief_complaint"), "头痛三天");
    EXPECT_EQ(member(charge, "time_appointment"), "2026-12-17 14:10:00");
    const Json::Value amounts = ParseJsonObject(member(charge, "amount_details")).value_or(Json::Value());
    EXPECT_EQ(member(amounts, "prescription_amount"), "21.00");
    EXPECT_EQ(member(amounts, "charge_amount"), "51.00");
    EXPECT_NE(member(detail(Request_outpatient_3001, kWaiting), "project_2").find("黄芪"), std::string::npos);

    Request_outpatient_2002(kWaiting, "P1017", "微信支付", "已收", "51.00", "0.00", "", "", "");
    EXPECT_EQ(member(next(), "payment_status"), "已收");
    JsonObject address;
    address.SetString("name", "何秀珍");
    Request_outpatient_3002(kWaiting, address);
    EXPECT_EQ(member(next(), "state"), "1");
    EXPECT_EQ(detail(Request_outpatient_3001, kWaiting)["address_data"]["name"].asString(), "何秀珍");

    Request_outpatient_1013(kWaiting, 1);
    const Json::Value history = ParseJsonObject(member(next(), "data")).value_or(Json::Value());
    EXPECT_EQ(member(history, "time_appointment"), "2026-12-17 14:10:00");
    EXPECT_EQ(member(history, "diagnosis"), "感冒（风寒证）");
}

TEST_F(ClinicDay, ASeededVisitHoldsWhatItsSheetsPrint)
{
    const Json::Value sheet = detail(Request_outpatient_2001, "MZ20261217004");
    EXPECT_EQ(member(sheet, "doctor"), "王若兰");
    EXPECT_EQ(member(sheet, "chief_complaint"), "胃脘胀痛一月，食后加重");
    EXPECT_EQ(member(sheet, "diagnosis"), "胃痛（脾虚气滞证）");
    const Json::Value amounts = ParseJsonObject(member(sheet, "amount_details")).value_or(Json::Value());
    EXPECT_EQ(member(amounts, "charge_amount"), "338.10");
    EXPECT_EQ(member(amounts, "item_amount"), "200.00");
    EXPECT_EQ(member(amounts, "prescription_amount"), "138.10");
    // The stored record the outpatient page loads is the same record.
    Request_outpatient_1008("MZ20261217004");
    const Json::Value stored = ParseJsonObject(member(next(), "data")).value_or(Json::Value());
    EXPECT_EQ(member(stored, "look"), member(sheet, "look"));
    // A waiting visit has no record yet: the desks get no sheet for it.
    Request_outpatient_2001(kWaiting);
    EXPECT_EQ(member(next(), "state"), "0");
}

// A visit deleted keeps its number: the next new visit of the day is numbered after it, never with it.
TEST_F(ClinicDay, ANewVisitNeverTakesTheNumberOfADeletedOne)
{
    Request_outpatient_1003("MZ20261217012");
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_1000("沈济仁");
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_1001();
    std::vector<std::string> numbers;
    for (const Json::Value& row : rowsOf(next())) {
        numbers.push_back(member(row, "medical_record_number"));
    }
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), "MZ20261217013");
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "MZ20261217012"), 0);
}
