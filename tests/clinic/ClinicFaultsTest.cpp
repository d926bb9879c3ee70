#include "clinic/ClinicFixture.h"
#include "core/LoginSession.h"
#include "support/TestFrames.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

// The faults the clinic can play for the desk's tests: a member left out of its replies, two replies of one type
// answered in reverse, every reply late, a request lost before the clinic acts on it, and one held in transit.

namespace {

// Looks at the clinic, run on its own thread, until `holds` or `ms` have passed.
bool waitUntil(const std::function<bool()>& holds, int ms = 2000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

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

    size_t visits() const
    {
        size_t count = 0;
        clinic->Inspect([&](const ClinicState& state) { count = state.Data().Root()["visits"].size(); });
        return count;
    }

    // A new visit asked on a connection of its own is acted on at once: the clinic then holds `expected` visits.
    void nextVisitActedOnAtOnce(size_t expected)
    {
        ClinicTestClient again(clinic->Port());
        ASSERT_TRUE(again.Connected());
        askNewVisit(again);
        const std::optional<Json::Value> reply = again.Next();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(member(*reply, "state"), "1");
        EXPECT_EQ(visits(), expected);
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
    const size_t before = visits();
    clinic->LoseRequest("outpatient_1000");
    askNewVisit(*client);
    EXPECT_TRUE(client->WaitForClose());
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 1u) << "the clinic did receive it";
    EXPECT_EQ(visits(), before) << "the clinic acted on the lost request";

    // Once: the next one, on a new connection, is acted on.
    nextVisitActedOnAtOnce(before + 1);
}

// A slow link: the request is taken off the connection, which the desk closes before it reaches the clinic; the clinic
// acts on it after its delay all the same. Once: the next one is acted on at once.
TEST_F(ClinicFaults, ARequestHeldInTransitIsActedOnAfterItsDelayEvenOnceItsConnectionHasClosed)
{
    const size_t before = visits();
    constexpr std::chrono::milliseconds kDelay(600);
    clinic->HoldInTransit("outpatient_1000", kDelay);
    {
        ClinicTestClient slow(clinic->Port());
        ASSERT_TRUE(slow.Connected());
        askNewVisit(slow);
        ASSERT_TRUE(waitUntil([&] { return clinic->Received("outpatient_1000").size() == 1; }));
        EXPECT_TRUE(clinic->InTransit());
        EXPECT_EQ(visits(), before) << "acted on before its delay";
    }
    ASSERT_TRUE(waitUntil([&] { return !clinic->InTransit(); }, 5000));
    EXPECT_EQ(visits(), before + 1) << "the request was not acted on after its connection closed";

    nextVisitActedOnAtOnce(before + 2);
}
