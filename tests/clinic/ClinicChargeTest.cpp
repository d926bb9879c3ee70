/*
 * Takes visits through payment and dispensing and checks the queues, sheets and the day's list
 * after each move. The clinic keeps the visit's state between requests, so the steps of a test
 * cannot be reordered: a visit is refused at the pharmacy until it is paid. The helper sheet()
 * reads its own reply, while settle() leaves its reply for the test to take.
 */
#include "clinic/ClinicFixture.h"
#include "common/JsonObject.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The clinic's charge desk and pharmacy: the queues, the sheets and a visit moving 待收 → 已收 or 欠费 → 已发药.

namespace {

class ClinicCharge : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // The sheet arrives as JSON text inside the reply's data and is parsed here; text that is no
    // object gives a null value.
    Json::Value sheet(const char* number)
    {
        Request_outpatient_2001(number);
        const Json::Value reply = next();
        return ParseJsonObject(member(reply, "data")).value_or(Json::Value());
    }

    // Only sends. Take the reply with next() before calling sheet(), which would otherwise read
    // the settlement's reply as its own.
    void settle(const char* number, const char* status, const char* received, const char* unpaid)
    {
        Request_outpatient_2002(number, "", "支付宝", status, received, unpaid, "", "", "");
    }
};

} // namespace

TEST_F(ClinicCharge, TheQueuesListTheVisitsPastTheDoctor)
{
    // Both queues are held to the same expectations: visit 008 is in each of them, 009 and 010 in
    // neither.
    for (auto request : {Request_outpatient_2000, Request_outpatient_3000}) {
        request();
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "state"), "1");
        const std::string data = member(reply, "data");
        EXPECT_NE(data.find("MZ20261217008"), std::string::npos);
        EXPECT_EQ(data.find("MZ20261217009"), std::string::npos);
        EXPECT_EQ(data.find("MZ20261217010"), std::string::npos);
    }
}

TEST_F(ClinicCharge, ASheetCarriesTheAmountAndWhatIsOwedBelowZero)
{
    const Json::Value owing = sheet("MZ20261217004");
    EXPECT_EQ(member(owing, "amount"), "338.10");
    EXPECT_EQ(member(owing, "unpaid_amount"), "-38.50");
    EXPECT_EQ(member(owing, "address_id"), "A1008");
    EXPECT_EQ(owing["address_data"]["name"].asString(), "黄文斌");
    const Json::Value pickUp = sheet("MZ20261217008");
    EXPECT_EQ(member(pickUp, "unpaid_amount"), "0.00");
    EXPECT_EQ(member(pickUp, "address_id"), "");
    // Visit 010, absent from the queues, has no sheet to give either.
    Request_outpatient_2001("MZ20261217010");
    EXPECT_EQ(member(next(), "state"), "0");
}

TEST_F(ClinicCharge, AVisitIsPaidOrOwesThenIsDispensed)
{
    // Not paid yet: the pharmacy refuses it.
    JsonObject address;
    address.SetString("name", "吴俊杰");
    Request_outpatient_3002("MZ20261217007", address);
    EXPECT_EQ(member(next(), "state"), "0");

    // A part payment: 50.00 of 84.10 leaves 34.10, which is sent and kept below zero as -34.10.
    settle("MZ20261217007", "欠费", "50.00", "-34.10");
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_EQ(member(reply, "payment_status"), "欠费");
    EXPECT_EQ(member(sheet("MZ20261217007"), "unpaid_amount"), "-34.10");

    // The second payment brings only the rest. The clinic adds it to the first, 50.00 + 34.10 =
    // 84.10, which the day's list must show as received.
    settle("MZ20261217007", "已收", "34.10", "0.00");
    EXPECT_EQ(member(next(), "payment_status"), "已收");
    // The day's list shows the visit paid in full: both payments received, nothing owed.
    Request_outpatient_100();
    Json::Value paid;
    const std::string day = member(next(), "data");
    // The day's rows are joined by bars. The last row has no bar after it, so its end is the size
    // of the text, and from = end + 1 then ends the loop. Pieces that do not parse are passed
    // over, and an empty day runs once and finds nothing.
    for (size_t from = 0; from <= day.size();) {
        const size_t end = std::min(day.find('|', from), day.size());
        const std::optional<Json::Value> row = ParseJsonObject(day.substr(from, end - from));
        if (row && member(*row, "medical_record_number") == "MZ20261217007") {
            paid = *row;
        }
        from = end + 1;
    }
    EXPECT_EQ(member(paid, "actual_received_amount"), "84.10");
    EXPECT_EQ(member(paid, "unpaid_amount"), "0.00");
    // A paid visit is not settled twice.
    settle("MZ20261217007", "已收", "84.10", "0.00");
    EXPECT_EQ(member(next(), "state"), "0");

    Request_outpatient_3002("MZ20261217007", address);
    EXPECT_EQ(member(next(), "state"), "1");
    // The address sent with the dispensing is now on the sheet.
    EXPECT_EQ(sheet("MZ20261217007")["address_data"]["name"].asString(), "吴俊杰");
    Request_outpatient_3000();
    const std::string data = member(next(), "data");
    // The match is on raw text, so these members must stay side by side in this order; a new
    // member sorting between them would break it.
    EXPECT_NE(
        data.find(
            R"("medical_record_number":"MZ20261217007","name":"吴俊杰","patient_id":"P1010","phone_number":"17767105832","reception_status_data":"已发药")"),
        std::string::npos)
        << data;
}

TEST_F(ClinicCharge, ThePackagesOfAPhone)
{
    Request_outpatient_2003("13805710321");
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "packages_id"), "13805710321");
    EXPECT_NE(member(reply, "data").find("推拿十次卡"), std::string::npos);
    // The separator also follows the last package, while a phone without packages gets an empty
    // text with no separator.
    EXPECT_TRUE(member(reply, "data").ends_with("&&&"));
    Request_outpatient_2003("13000000000");
    EXPECT_EQ(member(next(), "data"), "");
}
