/*
 * Sums the records of each time bucket into one total and builds the chart's bars, labels and axis
 * maximum in a single pass. A bar takes the whole part of its total, while the axis is scaled from
 * the largest total with its fraction. Both results go through clampToInt32, so a huge total
 * saturates.
 */
#include "core/replies/RevenueChart.h"

#include "common/Number.h"
#include "common/RowSplitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// index counts from zero: hours keep it ("0点&&"), while weekdays, months and days add one, so
// index 0 of 12 gives "1月&&".
Text bucketLabel(size_t count, int32_t index)
{
    switch (count) {
    case 24:
        return Text::FromInt(index) + "点&&";
    case 7:
        return Text("星期") + Text::FromInt(index + 1) + "&&";
    case 12:
        return Text::FromInt(index + 1) + "月&&";
    case 31:
        return Text::FromInt(index + 1) + "号&&";
    default:
        return Text();
    }
}

int32_t clampToInt32(double value)
{
    // Written as a negated comparison so that NaN enters this branch too and becomes 0; casting
    // NaN or an out-of-range double to int32_t is undefined.
    if (!(value > std::numeric_limits<int32_t>::min())) {
        return value != value ? 0 : std::numeric_limits<int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::optional<RevenueChart> ParseRevenueChart(const ServerReply& reply)
{
    const JsonObject& json = reply.json;
    if (!reply.parsed || json.GetString("state") != Text("1")) {
        return std::nullopt;
    }
    // Data that does not parse leaves count at 0 and gives a chart without bars, not nullopt.
    JsonObject buckets;
    // A chart spans a year's days at most; buckets past those are not read.
    const size_t count = buckets.Parse(json.GetString("data")) ? std::min(buckets.Size(), kMostBuckets) : 0;

    RevenueChart chart;
    double maximum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const Text bucket = buckets.GetString(std::to_string(i)).Replaced("null", "");
        double total = 0.0;
        for (const Text& row : RowSplitter::Split(bucket, "|")) {
            JsonObject record;
            if (record.Parse(row)) {
                total += Number::ParseLeading(record.GetString("amount"));
            }
        }
        maximum = std::max(maximum, total);
        // The bar is the whole-yuan part of the total as written.
        chart.bars.push_back(clampToInt32(static_cast<double>(Text::FromDouble(total).ToInt64())));
        chart.labels += bucketLabel(count, static_cast<int32_t>(i));
    }
    // Totals of 100 and 250.5 give 300.6, so the axis ends at 300 while the tallest bar is 250.
    chart.axisMaximum = clampToInt32(std::floor(maximum * 1.2));
    return chart;
}
