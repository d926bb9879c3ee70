/*
 * Checks how ParseRevenueChart turns a server reply into bars, labels and an axis maximum. The
 * helpers build the reply text: chartReply puts one JSON string per bucket into "data", and quoted
 * escapes the rows held inside that string. A bucket becomes one bar, the number of buckets
 * decides the labels, and a reply that gives no chart comes back as an empty optional.
 */
#include "core/replies/RevenueChart.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Escapes double quotes only, so the text must hold no backslash or control character.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string chartReply(const std::vector<std::string>& buckets)
{
    std::string data = "[";
    for (size_t i = 0; i < buckets.size(); ++i) {
        // A bucket that is exactly "null" goes out as a bare JSON null; an empty one goes out as
        // an empty string.
        data += (i ? "," : "") + (buckets[i] == "null" ? std::string("null") : quoted(buckets[i]));
    }
    data += "]";
    return R"({"type":"outpatient_101","state":"1","data":)" + data + "}";
}

} // namespace

TEST(RevenueChart, HoursOfADay)
{
    std::vector<std::string> buckets(24, "");
    // The rows of one bucket are summed before the fraction is cut: 100.5 + 200.1 = 300.6 gives a
    // bar of 300, and the axis ends a fifth above it, at 360.
    buckets[10] = R"({"amount":"100.5"}|{"amount":"200.1"})";
    const std::optional<RevenueChart> chart =
        ParseRevenueChart(ServerReply::FromText(Text::FromUtf8(chartReply(buckets))));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->bars.size(), 24u);
    EXPECT_EQ(chart->bars[10], 300);
    EXPECT_EQ(chart->bars[0], 0);
    EXPECT_EQ(chart->axisMaximum, 360);
    EXPECT_TRUE(chart->labels.StartsWith("0点&&1点&&"));
    EXPECT_TRUE(chart->labels.EndsWith("23点&&"));
}

TEST(RevenueChart, LabelsByBucketCount)
{
    struct Case
    {
        size_t count;
        const char* first;
        const char* last;
    };
    // These counts are labelled from 1, while the 24 hours start at 0. The last label ends in the
    // separator too.
    for (const Case& c : {Case{7, "星期1&&", "星期7&&"}, Case{12, "1月&&", "12月&&"}, Case{31, "1号&&", "31号&&"}}) {
        SCOPED_TRACE(c.count);
        const auto chart =
            ParseRevenueChart(ServerReply::FromText(Text::FromUtf8(chartReply(std::vector<std::string>(c.count, "")))));
        ASSERT_TRUE(chart);
        EXPECT_TRUE(chart->labels.StartsWith(c.first));
        EXPECT_TRUE(chart->labels.EndsWith(c.last));
        EXPECT_EQ(chart->bars.size(), c.count);
    }
}

TEST(RevenueChart, ThirtyDayMonthHasBarsButNoLabels)
{
    std::vector<std::string> buckets(30, R"({"amount":"9.99"})");
    const auto chart = ParseRevenueChart(ServerReply::FromText(Text::FromUtf8(chartReply(buckets))));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->bars.size(), 30u);
    // The fraction is dropped, not rounded: 9.99 gives 9.
    EXPECT_EQ(chart->bars[29], 9);
    EXPECT_TRUE(chart->labels.IsEmpty());
    EXPECT_EQ(chart->axisMaximum, 11);
}

TEST(RevenueChart, NullBucketsAndBrokenRowsAddNothing)
{
    // In the second bucket only the first of four rows adds to the bar. Its "null" is part of a
    // longer string, so chartReply does not send it as a JSON null.
    const auto chart = ParseRevenueChart(ServerReply::FromText(Text::FromUtf8(
        chartReply({"null", R"({"amount":"5"}|oops|{"note":"x"}|null)", R"({"amount":"abc"})", "", "", "", ""}))));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->bars, (std::vector<int32_t>{0, 5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(chart->axisMaximum, 6);
}

TEST(RevenueChart, ObjectWithIndexMembers)
{
    const auto chart = ParseRevenueChart(ServerReply::FromText(
        Text::FromUtf8(R"({"state":"1","data":{"0":"{\"amount\":\"1\"}","1":"{\"amount\":\"2\"}"}})")));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->bars, (std::vector<int32_t>{1, 2}));
}

TEST(RevenueChart, OtherStateKeepsTheChart)
{
    EXPECT_FALSE(ParseRevenueChart(ServerReply::FromText(Text(R"({"state":"2","data":[]})"))));
}

// A chart spans a year's days at most: a reply of 10,000 buckets draws its first 366.
TEST(RevenueChart, NoMoreBucketsThanAYearHasDays)
{
    std::vector<std::string> buckets(10000, "{}");
    // Index 365 is the 366th bucket, the last one kept. The large amount right after it would
    // raise the axis far above 6 if it were counted.
    buckets[365] = R"({"amount":"5"})";
    buckets[366] = R"({"amount":"100000"})";
    const std::optional<RevenueChart> chart =
        ParseRevenueChart(ServerReply::FromText(Text::FromUtf8(chartReply(buckets))));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->bars.size(), kMostBuckets);
    EXPECT_EQ(chart->bars.back(), 5);
    EXPECT_EQ(chart->axisMaximum, 6);
}
