/*
 * Logs in as the owner and asks the scripted clinic for the day's visits and for the revenue of a
 * period. Visits arrive as one text of JSON rows parted by bars; revenue arrives as an array of
 * buckets, each such a text or null. The helpers cut the rows and add amounts as whole cents, so
 * that sums compare exactly. The expected figures depend on the clinic's data and its fixed today,
 * and must change with them.
 */
#include "clinic/ClinicFixture.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

class ClinicHome : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }
};

// Drops empty pieces, so "a|b|" gives a and b, and an empty text gives nothing. Unlike rowsOf() it
// also cuts inside JSON strings, so it suits only rows whose texts hold no separator.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, separator)) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

long long cents(const std::string& amount)
{
    // Rounding is needed because most decimal amounts have no exact binary form: 1.15 * 100 comes
    // out just below 115 and would be cut to 114. stod() throws on a text that does not start with
    // a number.
    return std::llround(std::stod(amount) * 100);
}

struct Bucket
{
    size_t rows = 0;
    long long cents = 0;
    // Kept apart from rows, so that a null bucket can be told from an empty text.
    bool isNull = false;
};

// The buckets of a revenue reply, as the chart reads them.
std::vector<Bucket> buckets(const Json::Value& reply)
{
    std::vector<Bucket> out;
    for (const Json::Value& bucket : reply["data"]) {
        Bucket b;
        b.isNull = bucket.isNull();
        // A null bucket is read as an empty text and so adds no rows.
        for (const std::string& row : split(bucket.isString() ? bucket.asString() : "", '|')) {
            const std::optional<Json::Value> payment = ParseJsonObject(row);
            EXPECT_TRUE(payment.has_value()) << row;
            if (payment) {
                ++b.rows;
                b.cents += cents(TextMember(*payment, "amount"));
            }
        }
        out.push_back(b);
    }
    return out;
}

} // namespace

TEST_F(ClinicHome, TodaysVisitsCarryEveryPaymentStatus)
{
    Request_outpatient_100();
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "type"), "outpatient_100");
    ASSERT_EQ(member(reply, "state"), "1");

    std::map<std::string, int> statuses;
    long long unpaid = 0;
    std::map<std::string, Json::Value> byNumber;
    for (const std::string& text : split(member(reply, "data"), '|')) {
        const std::optional<Json::Value> row = ParseJsonObject(text);
        ASSERT_TRUE(row.has_value()) << text;
        for (const char* key : {"medical_record_number",
                                "patient_id",
                                "payment_status",
                                "amount",
                                "actual_received_amount",
                                "refund_amount",
                                "refund_account",
                                "unpaid_amount"}) {
            // The row is const, so looking up an absent member adds nothing and gives null, which
            // fails the check.
            EXPECT_TRUE((*row)[key].isString()) << key;
        }
        const std::string status = member(*row, "payment_status");
        ++statuses[status];
        if (status == "欠费") {
            unpaid += cents(member(*row, "unpaid_amount"));
        }
        byNumber[member(*row, "medical_record_number")] = *row;
    }
    // Waiting and in consultation read as no status yet.
    const std::map<std::string, int> expected{{"", 4}, {"待收", 2}, {"已收", 2}, {"欠费", 1}, {"已发药", 3}};
    // The counts add up to 12 visits. A status that is not expected would add a key and break the
    // equality.
    EXPECT_EQ(statuses, expected);
    // In cents. Just one visit owes, and its share is 338.10 - 299.60 = 38.50.
    EXPECT_EQ(unpaid, 3850);
    const Json::Value& owing = byNumber["MZ20261217004"];
    EXPECT_EQ(member(owing, "patient_id"), "P1008");
    EXPECT_EQ(member(owing, "amount"), "338.10");
    EXPECT_EQ(member(owing, "actual_received_amount"), "299.60");
    EXPECT_EQ(member(owing, "unpaid_amount"), "38.50");
}

TEST_F(ClinicHome, RevenueOfEachPeriod)
{
    // The number of buckets follows the period: 24 hours for a day, 7 days for a week, 31 days for
    // December and 12 months for a year. Money is in cents, so 100030 stands for 1000.30.
    struct Case
    {
        const char* time;
        size_t buckets;
        size_t rows;
        long long cents;
    };
    // The clinic's today is Thursday 17 December 2026.
    for (const Case& c : {Case{"今日", 24, 6, 100030},
                          Case{"昨日", 24, 4, 56280},
                          Case{"周", 7, 17, 266960},
                          Case{"月", 31, 64, 928870},
                          Case{"年", 12, 691, 10626090}}) {
        SCOPED_TRACE(c.time);
        Request_outpatient_101(c.time);
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "type"), "outpatient_101");
        ASSERT_EQ(member(reply, "state"), "1");
        const std::vector<Bucket> got = buckets(reply);
        ASSERT_EQ(got.size(), c.buckets);
        size_t rows = 0;
        long long total = 0;
        for (const Bucket& b : got) {
            // A bucket is null exactly when it has no payment; an empty text in its place would
            // fail.
            EXPECT_EQ(b.isNull, b.rows == 0);
            rows += b.rows;
            total += b.cents;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(total, c.cents);
    }
}

TEST_F(ClinicHome, RevenueBucketsFollowTheClock)
{
    Request_outpatient_101("今日");
    const std::vector<Bucket> today = buckets(next());
    // Fatal, since the indexes below would otherwise read past the end of the vector. The index is
    // the hour, so 9 takes in both morning payments: 186.50 + 30.00 = 216.50.
    ASSERT_EQ(today.size(), 24u);
    // 09:15 186.50 and 09:35 30.00; 12:55 152.00; nothing before eight.
    EXPECT_EQ(today[9].cents, 21650);
    EXPECT_EQ(today[12].cents, 15200);
    EXPECT_TRUE(today[7].isNull);

    Request_outpatient_101("周");
    const std::vector<Bucket> week = buckets(next());
    ASSERT_EQ(week.size(), 7u);
    // Weeks start on Monday at index 0. The sum equals that of the whole of today in the test
    // above.
    EXPECT_EQ(week[3].cents, 100030); // Thursday is today
    EXPECT_TRUE(week[4].isNull);      // Friday has not come
    EXPECT_FALSE(week[0].isNull);

    Request_outpatient_101("年");
    const std::vector<Bucket> year = buckets(next());
    ASSERT_EQ(year.size(), 12u);
    // Months count from 0, so index 2 is March.
    EXPECT_EQ(year[2].rows, 62u);
    EXPECT_EQ(year[2].cents, 900020);
}

TEST_F(ClinicHome, UnknownPeriodFails)
{
    // A period the clinic does not know still gets a reply, with state 0, and the connection is
    // not simply dropped.
    Request_outpatient_101("季");
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "0");
}
