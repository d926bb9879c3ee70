/*
 * Answers two requests of the home page from the clinic's data set: one list of visits with their
 * amounts, and the payments of a named period sorted into the buckets of a chart. For the chart,
 * the period's name is first turned into a bucket count and a function that places a payment; each
 * payment's date and hour then go through that function, and those it places nowhere are left out.
 * Dates are measured against the data set's own today, not the system clock. Both handlers only
 * read the data, and an account without the data set still gets a successful reply, with no rows
 * in it.
 */
#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <chrono>
#include <optional>
#include <vector>

// The home page: the day's visits and the takings of a period.

namespace {

using namespace std::chrono;

Json::Value state(const char* value)
{
    Json::Value reply;
    reply["state"] = value;
    return reply;
}

// The payment status of a visit as the day's list carries it: empty until the consultation is finished.
std::string paymentStatus(const std::string& visitStatus)
{
    return visitStatus == "待诊" || visitStatus == "正在接诊" ? std::string() : visitStatus;
}

// Every visit of the data set gets a row, whatever its status; only the payment status is blanked
// for those not yet finished.
void outpatient_100(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& visit : exchange.State().Data().Root()["visits"]) {
            Json::Value row;
            row["medical_record_number"] = TextMember(visit, "medical_record_number");
            row["patient_id"] = TextMember(visit, "patient_id");
            row["payment_status"] = paymentStatus(TextMember(visit, "reception_status_data"));
            for (const char* key :
                 {"amount", "actual_received_amount", "refund_amount", "refund_account", "unpaid_amount"}) {
                row[key] = TextMember(visit, key);
            }
            rows.push_back(row);
        }
    }
    Json::Value reply = state("1");
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

// A period of the revenue chart: which payments it takes and into which of its buckets each goes.
struct Period
{
    // Each index that bucketOf returns must be below this count, because outpatient_101 uses it on
    // its vector unchecked. bucketOf is a plain function pointer, so the lambdas in periodOf can
    // capture nothing and get today as an argument.
    size_t buckets = 0;
    // The bucket of a payment at `day` and `hour`; nothing when the payment lies outside the period.
    std::optional<size_t> (*bucketOf)(const year_month_day& today, const year_month_day& day, int hour) = nullptr;
};

// Turns away the -1 that hourOfTime gives for an unreadable hour. Such a payment is missing from
// the two day charts but still counts in week, month and year, which ignore the hour.
std::optional<size_t> hourOf(const year_month_day& wanted, const year_month_day& day, int hour)
{
    if (day != wanted || hour < 0 || hour > 23) {
        return std::nullopt;
    }
    return static_cast<size_t>(hour);
}

std::optional<Period> periodOf(const std::string& time, const year_month_day& today)
{
    if (time == "今日") {
        return Period{24, [](const year_month_day& t, const year_month_day& d, int h) { return hourOf(t, d, h); }};
    }
    if (time == "昨日") {
        // The step back is made on a count of days, so the day before 1 March comes out as the
        // last of February, and the day before 1 January falls in the old year.
        return Period{24, [](const year_month_day& t, const year_month_day& d, int h) {
                          return hourOf(year_month_day(sys_days(t) - days(1)), d, h);
                      }};
    }
    if (time == "周") {
        // Monday to Sunday of the week that holds today.
        return Period{7, [](const year_month_day& t, const year_month_day& d, int) -> std::optional<size_t> {
                          // Subtracting weekdays gives 0 to 6 days, never a negative number, so a
                          // Sunday goes back six days. For Thursday 2026-12-17 the difference is 3
                          // and Monday is the 14th; a payment on the 20th has offset 6, one on the
                          // 21st is outside.
                          const sys_days monday = sys_days(t) - (weekday(sys_days(t)) - Monday);
                          const auto offset = (sys_days(d) - monday).count();
                          if (offset < 0 || offset > 6) {
                              return std::nullopt;
                          }
                          return static_cast<size_t>(offset);
                      }};
    }
    if (time == "月") {
        // The number of buckets follows the month of today: 31 in December, 29 in February of a
        // leap year.
        const auto length =
            static_cast<unsigned>(year_month_day_last(today.year(), month_day_last(today.month())).day());
        return Period{length, [](const year_month_day& t, const year_month_day& d, int) -> std::optional<size_t> {
                          if (d.year() != t.year() || d.month() != t.month()) {
                              return std::nullopt;
                          }
                          // Days count from 1 and buckets from 0, so the 17th goes into bucket 16.
                          return static_cast<size_t>(static_cast<unsigned>(d.day()) - 1);
                      }};
    }
    if (time == "年") {
        return Period{12, [](const year_month_day& t, const year_month_day& d, int) -> std::optional<size_t> {
                          if (d.year() != t.year()) {
                              return std::nullopt;
                          }
                          return static_cast<size_t>(static_cast<unsigned>(d.month()) - 1);
                      }};
    }
    return std::nullopt;
}

// Reads the two digits at positions 11 and 12, which gives 9 for the text below. The range is not
// checked here: "29" comes back as 29 and hourOf drops it.
int hourOfTime(const std::string& time)
{
    // "2026-12-17 09:42:10"
    if (time.size() < 13 || time[11] < '0' || time[11] > '9' || time[12] < '0' || time[12] > '9') {
        return -1;
    }
    return (time[11] - '0') * 10 + (time[12] - '0');
}

// "data": one text per bucket, the bucket's payments joined by "|", or null for a bucket without any.
void outpatient_101(ClinicExchange& exchange)
{
    const ClinicData& data = exchange.State().Data();
    const std::optional<Period> period = periodOf(exchange.Member("time"), data.Today());
    if (!period) {
        exchange.Reply(state("0"));
        return;
    }
    // All buckets exist from the start, so the reply has one entry for each hour, day or month
    // even when no payment falls into it.
    std::vector<std::vector<Json::Value>> buckets(period->buckets);
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& payment : data.Root()["payments"]) {
            const std::string time = TextMember(payment, "time");
            const std::optional<year_month_day> day = ClinicData::ParseDate(time);
            if (!day) {
                continue;
            }
            if (const std::optional<size_t> bucket = period->bucketOf(data.Today(), *day, hourOfTime(time))) {
                Json::Value row;
                row["amount"] = TextMember(payment, "amount");
                row["time"] = time;
                buckets[*bucket].push_back(row);
            }
        }
    }
    Json::Value list(Json::arrayValue);
    for (const std::vector<Json::Value>& rows : buckets) {
        // A default Json::Value is null, which keeps the entry's place in the list and so the
        // position of the later buckets.
        list.append(rows.empty() ? Json::Value() : Json::Value(JoinRows(rows, "|")));
    }
    Json::Value reply = state("1");
    reply["data"] = list;
    exchange.Reply(reply);
}

} // namespace

void AddHomeHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_100", &outpatient_100, ClinicAccess::LoggedIn);
    table.Add("outpatient_101", &outpatient_101, ClinicAccess::LoggedIn);
}
