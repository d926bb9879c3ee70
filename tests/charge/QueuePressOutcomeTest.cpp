#include "charge/QueuePressOutcome.h"

#include "core/replies/ChargeReplies.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// What the charge or the pharmacy queue asked again shows of a settlement or a dispensing whose result was told
// unknown: the visit's row as it was at the press (not done), in the status the request sets (done), or neither.

namespace {

std::string visitRow(const char* status, const char* received)
{
    return std::string(R"({"medical_record_number":"MZ007","name":"吴俊杰","reception_status_data":")") + status
           + R"(","actual_received_amount":")" + received + R"("})";
}

std::vector<QueueRow> queue(const std::string& row)
{
    QueueRow other;
    other.rowText = Text::FromUtf8(R"({"medical_record_number":"MZ006","reception_status_data":"已收"})");
    QueueRow visit;
    visit.rowText = Text::FromUtf8(row);
    return {other, visit};
}

QueuePressOutcome settlement(const char* statusBefore, const char* receivedBefore, const char* sets)
{
    return QueuePressOutcome(Text("MZ007"),
                             Text::FromUtf8(visitRow(statusBefore, receivedBefore)),
                             {"reception_status_data", "actual_received_amount"},
                             Text(sets));
}

TEST(QueuePressOutcome, ASettlementIsDoneWhenItsVisitHasTheStatusItSets)
{
    EXPECT_EQ(settlement("待收", "0.00", "已收").Outcome(queue(visitRow("已收", "84.10"))), true);
    EXPECT_EQ(settlement("待收", "0.00", "已收").Outcome(queue(visitRow("待收", "0.00"))), false);
}

// A visit in arrears paid in part again stays in arrears: what it has received tells.
TEST(QueuePressOutcome, AnArrearsPaidInPartIsToldByWhatTheVisitHasReceived)
{
    EXPECT_EQ(settlement("欠费", "100.00", "欠费").Outcome(queue(visitRow("欠费", "150.00"))), true);
    EXPECT_EQ(settlement("欠费", "100.00", "欠费").Outcome(queue(visitRow("欠费", "100.00"))), false);
}

TEST(QueuePressOutcome, AVisitNeitherAsItWasNorAsTheRequestLeavesItTellsNothing)
{
    const QueuePressOutcome dispensing(
        Text("MZ007"), Text::FromUtf8(visitRow("已收", "84.10")), {"reception_status_data"}, Text("已发药"));
    EXPECT_EQ(dispensing.Outcome(queue(visitRow("已发药", "84.10"))), true);
    EXPECT_EQ(dispensing.Outcome(queue(visitRow("已收", "84.10"))), false);
    EXPECT_EQ(dispensing.Outcome(queue(visitRow("欠费", "84.10"))), std::nullopt);
    EXPECT_EQ(dispensing.Outcome({}), std::nullopt) << "the visit is not listed";
}

TEST(QueuePressOutcome, TheRowOfAVisitIsFoundByItsNumber)
{
    TextArray rows;
    rows.Add(Text::FromUtf8(R"({"medical_record_number":"MZ006"})"));
    rows.Add(Text::FromUtf8(visitRow("待收", "0.00")));
    EXPECT_EQ(QueuePressOutcome::RowOf(rows, Text("MZ007")), Text::FromUtf8(visitRow("待收", "0.00")));
    EXPECT_TRUE(QueuePressOutcome::RowOf(rows, Text("MZ009")).IsEmpty());
    EXPECT_TRUE(QueuePressOutcome::RowOf(rows, Text()).IsEmpty());
}

TEST(QueuePressOutcome, OnlyAQueueAskedAfterTheResultBecameUnknownShowsIt)
{
    QueuePressOutcome press = settlement("待收", "0.00", "已收");
    EXPECT_FALSE(press.Shows(7));
    press.ToldUnknown(7);
    EXPECT_FALSE(press.Shows(7));
    EXPECT_TRUE(press.Shows(8));
}

} // namespace
