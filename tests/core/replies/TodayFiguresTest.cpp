/*
 * Checks the two rows of five tiles that ParseTodayFigures counts from a day's visits. The helpers
 * build a visit row, wrap rows joined by "|" into a reply, and compare the tiles as text. One
 * visit can count in several tiles, so a row's tiles do not add up to the number of visits.
 */
#include "core/replies/TodayFigures.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string row(const char* status, const char* unpaid = "0")
{
    return std::string(R"({"medical_record_number":"1","payment_status":")") + status + R"(","unpaid_amount":")"
           + unpaid + R"("})";
}

// The rows travel as one JSON string, so their quotes are escaped here and callers pass plain
// JSON.
std::string reply(const std::string& data)
{
    std::string escaped;
    for (char c : data) {
        if (c == '"') {
            escaped += '\\';
        }
        escaped += c;
    }
    return R"({"type":"outpatient_100","state":"1","data":")" + escaped + R"("})";
}

using Grid = std::array<std::array<const char*, 5>, 2>;

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves this helper, not the
// calling test.
void expectTiles(const std::string& replyText, const Grid& expected)
{
    const std::optional<TodayFigures> figures = ParseTodayFigures(ServerReply::FromText(Text::FromUtf8(replyText)));
    ASSERT_TRUE(figures);
    for (size_t r = 0; r < 2; ++r) {
        for (size_t c = 0; c < 5; ++c) {
            EXPECT_EQ(figures->values[r][c].ToUtf8(), expected[r][c]) << r << "," << c;
        }
    }
}

} // namespace

TEST(TodayFigures, EmptyDayIsAllZero)
{
    expectTiles(reply(""), Grid{{{"0", "0", "0", "0", "0"}, {"0", "0", "0", "0", "0"}}});
}

TEST(TodayFigures, TwoOwingRowsSumTheirUnpaidAmounts)
{
    // Both rows count once in each tile reading 2, and the last tile is the sum 12.5 + 7.25 =
    // 19.75.
    expectTiles(reply(row("欠费", "12.5") + "|" + row("欠费", "7.25")),
                Grid{{{"0", "2", "2", "2", "0"}, {"2", "0", "0", "2", "19.75"}}});
}

TEST(TodayFigures, DispensedRowCountsAsChargedAndDispensed)
{
    expectTiles(reply(row("已发药")), Grid{{{"0", "0", "0", "1", "0"}, {"1", "1", "1", "1", "0"}}});
}

TEST(TodayFigures, EveryStatusInOneDay)
{
    // Unknown statuses count nowhere; a broken row counts as waiting; an unpaid amount outside "欠费" is not
    // added; a "|" inside a string does not cut the row.
    const std::string data = row("") + "|" + row("待收", "5") + "|" + row("已收") + "|" + row("退费") + "|" + "{broken"
                             + "|" + R"({"payment_status":"欠费","unpaid_amount":"3","address":"a|b"})";
    // Six rows give a total of 5, since "退费" is not counted. The last tile is 3, not 8, because
    // the 5 belongs to a "待收" row.
    expectTiles(reply(data), Grid{{{"2", "2", "3", "5", "0"}, {"3", "1", "0", "5", "3"}}});
}

TEST(TodayFigures, OtherStateLeavesTheTiles)
{
    EXPECT_FALSE(ParseTodayFigures(ServerReply::FromText(Text(R"({"state":"0","data":""})"))));
    EXPECT_FALSE(ParseTodayFigures(ServerReply::FromText(Text("garbage"))));
}
