#include "core/ListOutcome.h"

#include "common/JsonObject.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"

#include <gtest/gtest.h>
#include <vector>

// A list asked for again after a storing request's result was told unknown says what became of the entry only where
// its rows can: the new row there, the row gone, the row changed as sent.

namespace {

Text t(const char* utf8)
{
    return Text::FromUtf8(utf8);
}

// A list answer to a request taken `after` requests past the mark of the result told unknown (0: asked before it).
ServerReply listAnswer(uint64_t mark, uint64_t after)
{
    ServerReply reply;
    reply.request = RequestOnItsWay{mark + after, "outpatient_8001", Text(), false, {}};
    return reply;
}

const std::vector<ListedRow> kDepartments = {
    {t("D01"), {t("内科"), t("临床科室")}},
    {t("D02"), {t("针灸科"), t("临床科室")}},
};

} // namespace

TEST(ListOutcome, ANewEntryIsARowTheListDidNotHoldShowingWhatWasSent)
{
    struct Case
    {
        const char* name;
        std::vector<ListedRow> rows;
        bool whole;
        ListOutcome outcome;
    };
    std::vector<ListedRow> added = kDepartments;
    added.push_back({t("D03"), {t("推拿科"), t("临床科室")}});
    std::vector<ListedRow> otherAdded = kDepartments;
    otherAdded.push_back({t("D03"), {t("骨伤科"), t("临床科室")}});
    // An entry that showed the same before the press is not the new one.
    std::vector<ListedRow> sameBefore = kDepartments;
    sameBefore[1].shown = {t("推拿科"), t("临床科室")};
    const Case cases[] = {
        {"added", added, true, ListOutcome::Done},
        {"added, one page of many", added, false, ListOutcome::Done},
        {"not there", kDepartments, true, ListOutcome::NotDone},
        {"another entry added", otherAdded, true, ListOutcome::NotDone},
        {"one page of many lacks it", kDepartments, false, ListOutcome::Unknown},
        {"an old row reads the same", sameBefore, true, ListOutcome::NotDone},
    };
    const uint64_t mark = RequestsInFlight::OnTheConnection().LastId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListLookout lookout;
        lookout.Addition({t("推拿科"), t("临床科室")}, IdsOf(kDepartments));
        lookout.ResultUnknown();
        EXPECT_EQ(lookout.Read(listAnswer(mark, 1), c.rows, c.whole), c.outcome);
    }
}

TEST(ListOutcome, AChangeIsItsRowShowingWhatWasSentOrWhatItShowedBefore)
{
    struct Case
    {
        const char* name;
        TextArray before;
        TextArray sent;
        std::vector<ListedRow> rows;
        ListOutcome outcome;
    };
    const TextArray before = {t("10"), t("2")};
    const TextArray sent = {t("12.00"), t("2.00")};
    const Case cases[] = {
        {"changed", before, sent, {{t("K1"), {t("12"), t("2")}}}, ListOutcome::Done},
        {"as before", before, sent, {{t("K1"), {t("10.00"), t("2")}}}, ListOutcome::NotDone},
        {"changed otherwise", before, sent, {{t("K1"), {t("11"), t("2")}}}, ListOutcome::Unknown},
        {"gone", before, sent, {{t("K2"), {t("12"), t("2")}}}, ListOutcome::Unknown},
        // A change the list does not show reads the same either way: a figure written otherwise is the same figure.
        {"nothing the list shows changed", before, {t("10.00"), t(" 2 ")}, {{t("K1"), before}}, ListOutcome::Unknown},
        {"a text is not a figure", {t("甲")}, {t("乙")}, {{t("K1"), {t("乙")}}}, ListOutcome::Done},
    };
    const uint64_t mark = RequestsInFlight::OnTheConnection().LastId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListLookout lookout;
        lookout.Change(t("K1"), c.before, c.sent);
        lookout.ResultUnknown();
        EXPECT_EQ(lookout.Read(listAnswer(mark, 1), c.rows, true), c.outcome);
    }
}

TEST(ListOutcome, ADeletionIsItsRowGoneFromAListThatHoldsEveryEntry)
{
    const uint64_t mark = RequestsInFlight::OnTheConnection().LastId();
    ListLookout lookout;
    lookout.Deletion(t("D02"));
    lookout.ResultUnknown();
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), kDepartments, true), ListOutcome::NotDone);
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), kDepartments, false), ListOutcome::NotDone);
    const std::vector<ListedRow> gone(kDepartments.begin(), kDepartments.begin() + 1);
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), gone, true), ListOutcome::Done);
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), gone, false), ListOutcome::Unknown);
}

// A binding adds whatever packages the account holds: any row the list did not hold tells it done.
TEST(ListOutcome, AnyNewRowTellsAnAdditionOfUnknownEntries)
{
    const uint64_t mark = RequestsInFlight::OnTheConnection().LastId();
    ListLookout lookout;
    lookout.AnyAddition(IdsOf(kDepartments));
    lookout.ResultUnknown();
    std::vector<ListedRow> added = kDepartments;
    added.push_back({t("K9"), {t("艾灸十次")}});
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), added, false), ListOutcome::Done);
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), kDepartments, true), ListOutcome::NotDone);
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), kDepartments, false), ListOutcome::Unknown);
}

// A list asked for before the result became unknown may have been answered before the clinic acted; one that answers
// no request of the desk says nothing either; nor does any list before the result became unknown, or once forgotten.
TEST(ListOutcome, OnlyAListAskedForAfterTheResultBecameUnknownIsRead)
{
    std::vector<ListedRow> added = kDepartments;
    added.push_back({t("D03"), {t("推拿科"), t("临床科室")}});
    const uint64_t mark = RequestsInFlight::OnTheConnection().LastId();
    ListLookout lookout;
    lookout.Addition({t("推拿科"), t("临床科室")}, IdsOf(kDepartments));
    EXPECT_FALSE(lookout.Watching());
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), added, true), ListOutcome::Unknown);
    lookout.ResultUnknown();
    EXPECT_TRUE(lookout.Watching());
    EXPECT_EQ(lookout.Read(listAnswer(mark, 0), added, true), ListOutcome::Unknown);
    EXPECT_EQ(lookout.Read(ServerReply(), added, true), ListOutcome::Unknown);
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), added, true), ListOutcome::Done);
    lookout.Forget();
    EXPECT_EQ(lookout.Read(listAnswer(mark, 1), added, true), ListOutcome::Unknown);
}

// Told unknown again once the connection is back, the result keeps its first mark: the list asked in between, asked
// again on the new connection under its own request, still shows what the clinic did.
TEST(ListOutcome, AListAskedBeforeTheConnectionCameBackStillCountsOnceToldAgain)
{
    std::vector<ListedRow> added = kDepartments;
    added.push_back({t("D03"), {t("推拿科"), t("临床科室")}});
    const uint64_t mark = RequestsInFlight::OnTheConnection().LastId();
    ListLookout lookout;
    lookout.Addition({t("推拿科"), t("临床科室")}, IdsOf(kDepartments));
    lookout.ResultUnknown();
    // The list asked now, before the connection is back and the result told again.
    const ServerReply askedInBetween = listAnswer(mark, 1);
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    inFlight.SetSink([](const ByteBuffer&) { return true; });
    JsonObject list;
    list.SetString("type", t("outpatient_8001"));
    ASSERT_TRUE(inFlight.Send(list, ByteBuffer()));
    inFlight.ConnectionEnded();
    inFlight.SetSink({});
    ASSERT_EQ(inFlight.LastId(), askedInBetween.request->id);
    lookout.ResultUnknown();
    EXPECT_EQ(lookout.Read(askedInBetween, added, true), ListOutcome::Done);
}
