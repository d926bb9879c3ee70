/*
 * Judges presses of a button against rows of the waiting list built by hand, with no window or
 * connection. Each case holds a press, the rows a later list would bring and the answer expected,
 * and one parameterised test compares the two. The cases share a patient whose fields before and
 * after a save are fixed here, and a set of visit numbers known before a receive. A last test
 * covers which lists may be judged at all, by their number in the order of asking.
 */
#include "outpatient/VisitPressOutcome.h"

#include "core/replies/OutpatientVisits.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

// What the waiting list asked again shows of a press of the outpatient page whose result was told unknown: done, not
// done, or nothing where the list cannot tell.

namespace {

// The defaults have to equal kListed field by field, so that a row made from a number and a status
// alone looks like the one before a save.
VisitEntry visit(const char* number, const char* status, const char* name = "郑国栋", const char* age = "37")
{
    VisitEntry entry;
    entry.recordNumber = Text(number);
    entry.status = Text(status);
    entry.name = Text(name);
    entry.age = Text(age);
    entry.phoneNumber = Text("13968015327");
    entry.doctor = Text("沈济仁");
    return entry;
}

// The doctor is replaced after visit() has set its fixed one, since the receive cases differ in
// nothing else.
VisitEntry anonymous(const char* number, const char* doctor)
{
    VisitEntry entry = visit(number, "待诊", "匿名患者", "");
    entry.doctor = Text(doctor);
    return entry;
}

const VisitPressOutcome::RowFields kListed{Text("郑国栋"), Text("37"), Text("13968015327"), Text("沈济仁")};

struct OutcomeCase
{
    const char* name;
    VisitPressOutcome press;
    std::vector<VisitEntry> listed;
    // An empty optional is not equal to false, so a case expecting no answer fails if the press is
    // judged as not done.
    std::optional<bool> outcome;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the same one as
// OutcomeCase.
void PrintTo(const OutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class VisitPressOutcomeTest : public testing::TestWithParam<OutcomeCase>
{
};

TEST_P(VisitPressOutcomeTest, TheListShowsWhatBecameOfThePress)
{
    EXPECT_EQ(GetParam().press.Outcome(GetParam().listed), GetParam().outcome);
}

// Only the age differs from kListed, which leaves it as the one field that can decide a save.
VisitPressOutcome::RowFields aged(const char* age)
{
    VisitPressOutcome::RowFields fields = kListed;
    fields.age = Text(age);
    return fields;
}

const std::vector<Text> kBefore{Text("MZ001"), Text("MZ002")};
// Built from kBefore, as kSaveAged is from kListed: objects at namespace scope are initialised
// from top to bottom, so these have to stay below what they copy.
const VisitPressOutcome kReceive = VisitPressOutcome::NewVisit(Text("王若兰"), kBefore);
const VisitPressOutcome kSaveAged = VisitPressOutcome::Save(Text("MZ002"), aged("38"), kListed);

// A missing row means different things: it proves outpatient_1003 done, but leaves outpatient_1007
// open. For kSaveAged the age goes from 37 to 38, so a listed 38 gives true, 37 gives false and
// 40, which is neither, gives no answer. The case names become parts of the test names, so each
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Presses,
    VisitPressOutcomeTest,
    testing::Values(
        OutcomeCase{"ReceiveNewRowForTheDoctor",
                    kReceive,
                    {visit("MZ001", "待诊"), visit("MZ002", "待诊"), anonymous("MZ003", "王若兰")},
                    true},
        OutcomeCase{"ReceiveNoNewRow", kReceive, {visit("MZ001", "待诊"), visit("MZ002", "待诊")}, false},
        // A new visit of another doctor is not the one 接诊 asked for.
        OutcomeCase{"ReceiveNewRowOfAnotherDoctor",
                    kReceive,
                    {visit("MZ001", "待诊"), visit("MZ002", "待诊"), anonymous("MZ003", "沈济仁")},
                    false},
        OutcomeCase{"DeleteRowGone",
                    VisitPressOutcome::OnVisit("outpatient_1003", Text("MZ002")),
                    {visit("MZ001", "待诊")},
                    true},
        OutcomeCase{"DeleteRowListed",
                    VisitPressOutcome::OnVisit("outpatient_1003", Text("MZ002")),
                    {visit("MZ002", "待诊")},
                    false},
        OutcomeCase{"FinishToBePaid",
                    VisitPressOutcome::OnVisit("outpatient_1007", Text("MZ002")),
                    {visit("MZ002", "待收")},
                    true},
        OutcomeCase{"FinishStillWaiting",
                    VisitPressOutcome::OnVisit("outpatient_1007", Text("MZ002")),
                    {visit("MZ002", "待诊")},
                    false},
        OutcomeCase{"FinishRowGone", VisitPressOutcome::OnVisit("outpatient_1007", Text("MZ002")), {}, std::nullopt},
        OutcomeCase{"BackToWaitingDone",
                    VisitPressOutcome::OnVisit("outpatient_1010", Text("MZ002")),
                    {visit("MZ002", "待诊")},
                    true},
        OutcomeCase{"BackToWaitingStillToBePaid",
                    VisitPressOutcome::OnVisit("outpatient_1010", Text("MZ002")),
                    {visit("MZ002", "待收")},
                    false},
        // Settled meanwhile: 修改 could not be done, nor pressed again.
        OutcomeCase{"BackToWaitingSettledMeanwhile",
                    VisitPressOutcome::OnVisit("outpatient_1010", Text("MZ002")),
                    {visit("MZ002", "已收")},
                    std::nullopt},
        OutcomeCase{"SaveShowsTheAgeSent", kSaveAged, {visit("MZ002", "待诊", "郑国栋", "38")}, true},
        OutcomeCase{"SaveShowsTheAgeBefore", kSaveAged, {visit("MZ002", "待诊", "郑国栋", "37")}, false},
        OutcomeCase{"SaveShowsAnotherAge", kSaveAged, {visit("MZ002", "待诊", "郑国栋", "40")}, std::nullopt},
        // A save that changes none of the row's fields, or sends a field empty (kept as it was), cannot be told.
        OutcomeCase{"SaveChangingNothingListed",
                    VisitPressOutcome::Save(Text("MZ002"), kListed, kListed),
                    {visit("MZ002", "待诊")},
                    std::nullopt},
        OutcomeCase{"SaveSendingAnEmptyAge",
                    VisitPressOutcome::Save(Text("MZ002"), aged(""), kListed),
                    {visit("MZ002", "待诊")},
                    std::nullopt}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The comparison is strict: after ToldUnknown(41), number 41 itself shows nothing and 42 is the
// first that does. Before ToldUnknown no number counts, as 40 shows.
TEST(VisitPressOutcome, OnlyAListAskedAfterTheResultBecameUnknownShowsIt)
{
    VisitPressOutcome press = VisitPressOutcome::OnVisit("outpatient_1003", Text("MZ002"));
    EXPECT_FALSE(press.Shows(40));
    press.ToldUnknown(41);
    EXPECT_FALSE(press.Shows(41));
    EXPECT_TRUE(press.Shows(42));
}

} // namespace
