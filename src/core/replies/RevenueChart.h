#pragma once

#include "common/Text.h"
#include "core/ServerReply.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The revenue bar chart of one period, summed from the reply to "outpatient_101": one bar per time bucket
// (whole yuan), the buckets' labels (hours, weekdays, months or days of the month, each followed by "&&";
// empty for any other number of buckets) and the value axis's maximum, a fifth above the largest bucket.
struct RevenueChart
{
    Text labels;
    int32_t axisMaximum = 0;
    std::vector<int32_t> bars;
};

// The most buckets a chart takes: a year's days. A reply with more draws its first ones.
constexpr size_t kMostBuckets = 366;

// The chart; nothing when the reply's "state" is not "1" (the chart keeps what it shows).
std::optional<RevenueChart> ParseRevenueChart(const ServerReply& reply);
