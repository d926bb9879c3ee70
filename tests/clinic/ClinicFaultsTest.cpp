#include "clinic/ClinicFixture.h"
#include "core/LoginSession.h"
#include "support/TestFrames.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The faults the clinic can play for the desk's tests: a member left out of its replies, two replies of one type
// answered in reverse, every reply late, and a request lost before the clinic acts on it.

namespace {

class ClinicFaults : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // A new visit for a doctor as its own frame, on the connection `to`.
    static void askNewVisit(ClinicTestClient& to)
    {
        Json::Value request;
        request["type"] = "outpatient_1000";
        request["account"] = LoginSession::account.ToUtf8();
        request["password"] = LoginSession::password.ToUtf8();
        request["doctor"] = "张医生";
        ASSERT_TRUE(to.SendBytes(FrameFromJson(CompactJson(request))));
    }

    // A formula's look-up as its own frame: two of them reach the clinic whatever the desk's pairing would wait for.
    void askFormula(const char* id)
    {
        Json::Value request;
        request["type"] = "outpatient_9002";
        request["account"] = LoginSession::account.ToUtf8();
        request["password"] = LoginSession::password.ToUtf8();
        request["ID"] = id;
        ASSERT_TRUE(client->SendBytes(FrameFromJson(CompactJson(request))));
    }

    // The "name" of the formula a reply's "data" holds.
    static std::string formulaName(const Json::Value& reply)
    {
        return member(ParseJsonObject(member(reply, "data")).value_or(Json::Value()), "name");
    }
};

} // namespace

TEST_F(ClinicFaults, AStrippedMemberIsLeftOutOfEveryReplyOfTheTypeAtTheTopAndInItsData)
{
    clinic->StripMember("outpatient_9002", "ID");
    for (const char* id : {"FM01", "FM02"}) {
        SCOPED_TRACE(id);
        askFormula(id);
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "state"), "1");
        const std::optional<Json::Value> data = ParseJsonObject(member(reply, "data"));
        ASSERT_TRUE(data.has_value());
        EXPECT_FALSE(data->isMember("ID"));
        EXPECT_FALSE(member(*data, "name").empty()) << "the rest of the record is kept";
    }
}

TEST_F(ClinicFaults, TwoRepliesOfATypeAreAnsweredInReverseOnce)
{
    clinic->SwapNextTwoReplies("outpatient_9002");
    askFormula("FM01");
    askFormula("FM02");
    EXPECT_EQ(formulaName(next()), "四物汤");
    EXPECT_EQ(formulaName(next()), "四君子汤");
    // The next ones come in their order again.
    askFormula("FM03");
    askFormula("FM01");
    EXPECT_EQ(formulaName(next()), "六味地黄丸");
    EXPECT_EQ(formulaName(next()), "四君子汤");
}

TEST_F(ClinicFaults, TheFirstOfASwappedPairIsSentWhenTheHeldRepliesAreReleased)
{
    clinic->SwapNextTwoReplies("outpatient_9002");
    askFormula("FM01");
    expectNothingPending();
    EXPECT_EQ(clinic->HeldCount(), 1u);
    clinic->ReleaseHeld();
    EXPECT_EQ(formulaName(next()), "四君子汤");
    EXPECT_EQ(clinic->HeldCount(), 0u);
}

TEST_F(ClinicFaults, AMemberStrippedFromAListReplyLeavesItsRowsWhole)
{
    clinic->StripMember("outpatient_9000", "ID");
    Json::Value request;
    request["type"] = "outpatient_9000";
    request["account"] = LoginSession::account.ToUtf8();
    request["password"] = LoginSession::password.ToUtf8();
    request["ID"] = "-1";
    ASSERT_TRUE(client->SendBytes(FrameFromJson(CompactJson(request))));
    const Json::Value reply = next();
    EXPECT_FALSE(reply.isMember("ID"));
    EXPECT_GT(rowsOf(reply).size(), 1u) << "the list's rows were cut to its first";
}

TEST_F(ClinicFaults, DelayedRepliesLeaveTheirDelayAfterTheirRequestsInTheirOrder)
{
    constexpr std::chrono::milliseconds kDelay(400);
    clinic->DelayReplies(kDelay);
    const auto sent = std::chrono::steady_clock::now();
    askFormula("FM01");
    askFormula("FM02");
    EXPECT_EQ(formulaName(next()), "四君子汤");
    EXPECT_GE(std::chrono::steady_clock::now() - sent, kDelay);
    EXPECT_EQ(formulaName(next()), "四物汤");
    // Zero answers at once again.
    clinic->DelayReplies(std::chrono::milliseconds(0));
    askFormula("FM03");
    EXPECT_EQ(formulaName(next()), "六味地黄丸");
}

TEST_F(ClinicFaults, ALostRequestClosesItsConnectionBeforeTheClinicActsOnIt)
{
    const auto visits = [&] {
        size_t count = 0;
        clinic->Inspect([&](const ClinicState& state) { count = state.Data().Root()["visits"].size(); });
        return count;
    };
    const size_t before = visits();
    clinic->LoseRequest("outpatient_1000");
    askNewVisit(*client);
    EXPECT_TRUE(client->WaitForClose());
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 1u) << "the clinic did receive it";
    EXPECT_EQ(visits(), before) << "the clinic acted on the lost request";

    // Once: the next one, on a new connection, is acted on.
    ClinicTestClient again(clinic->Port());
    ASSERT_TRUE(again.Connected());
    askNewVisit(again);
    const std::optional<Json::Value> reply = again.Next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(member(*reply, "state"), "1");
    EXPECT_EQ(visits(), before + 1);
}
