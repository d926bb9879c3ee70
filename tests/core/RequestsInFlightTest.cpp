/*
 * Drives the pairing of requests with their replies without a socket: a fake wire takes the
 * frames, and each test feeds replies, clock ticks and connection events by hand. A request gets a
 * growing id when sent, and its fate is then asked for by that id. A reply both answers the
 * request on its way and lets the waiting one of its kind leave. Losing the order stops all
 * pairing until the connection has ended, and reads that were kept leave once the next one is
 * made. The time bounds are static, so tests that shorten them must put them back.
 */
#include "core/RequestsInFlight.h"

#include "common/JsonObject.h"
#include "core/ServerReply.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Of each kind of look-up, list and search one is on its way at a time, and its reply answers it whatever members it
// carries, unless it names another record; storing requests are paired by their order. A request past its bound, or a
// frame that cannot be read, loses the order: the reads on their way or waiting are asked again on the new connection.

namespace {

// With no member given, the message carries its type alone, as a list request does here.
JsonObject request(const char* type, const char* member = nullptr, const char* value = nullptr)
{
    JsonObject message;
    message.SetString("type", Text(type));
    if (member != nullptr) {
        message.SetString(member, Text(value));
    }
    return message;
}

ServerReply reply(const std::string& json)
{
    return ServerReply::FromText(Text::FromUtf8(json));
}

// A reply that names no record.
ServerReply replyOf(const char* type)
{
    return reply(std::string(R"({"state":"1","type":")") + type + R"("})");
}

// The reply of a look-up whose "data" holds its record.
ServerReply lookUpReply(const char* type, const char* member, const char* record)
{
    JsonObject data;
    data.SetString(member, Text(record));
    JsonObject message;
    message.SetString("type", Text(type));
    message.SetString("state", Text("1"));
    // The record goes in as JSON text inside a string member, not as a nested object, so a reader
    // has to parse "data" a second time to find it.
    message.SetString("data", data.ToText());
    return reply(message.ToUtf8());
}

// The bounds as they were before a test shortened them.
class BoundsKept
{
public:
    // The bounds are read here, so an instance must be made before the test sets its own; made
    // later, it would keep and restore the shortened values.
    BoundsKept()
        : m_storing(RequestsInFlight::StoringBound())
        , m_lookUp(RequestsInFlight::LookUpBound())
    {}
    // Runs also when a failed ASSERT leaves the test early, so short bounds cannot reach the tests
    // that follow.
    ~BoundsKept()
    {
        RequestsInFlight::SetStoringBound(m_storing);
        RequestsInFlight::SetLookUpBound(m_lookUp);
    }
    // A copy would restore the bounds a second time, at the end of its own life.
    BoundsKept(const BoundsKept&) = delete;
    BoundsKept& operator=(const BoundsKept&) = delete;

private:
    std::chrono::milliseconds m_storing;
    std::chrono::milliseconds m_lookUp;
};

// A connection that takes every frame and keeps the request types in the order they left.
class Wire
{
public:
    explicit Wire(RequestsInFlight& requests)
    {
        // The sink holds the address of this object, so a Wire must stay where it is and outlive
        // the last send made through it. A later Wire on the same requests takes over as their
        // sink.
        requests.SetSink([this](const ByteBuffer& body) {
            // Refusal comes before the frame is read or noted, so a refused request leaves no
            // trace in the frames and its body may be empty.
            if (refusing) {
                return false;
            }
            JsonObject sent;
            sent.Parse(Text::FromUtf16Bytes(body).ToUtf8());
            // Type and record are joined by a space that stays when there is no record: a plain
            // list reads "outpatient_2000 " with the space at its end, and expected values must
            // include it.
            frames.push_back(sent.GetString("type").ToUtf8() + " " + sent.GetString("record").ToUtf8());
            return true;
        });
    }
    std::vector<std::string> frames;
    bool refusing = false;
};

uint64_t send(RequestsInFlight& requests, const JsonObject& message)
{
    // Stays 0 for a type that is not paired, which lets a test tell paired from unpaired by the
    // result.
    uint64_t id = 0;
    JsonObject withRecord = message;
    // The wire names each frame by the member the pairing reads, so that a test sees which request left.
    for (const char* member : {"medical_record_number", "ID", "conditions", "search", "herbid"}) {
        // Only the body gets the extra "record"; the message used for pairing goes on unchanged. A
        // request with "ID" set to A is noted as "outpatient_9002 A". A member outside this list,
        // such as "name", leaves the record empty on the wire.
        if (!message.GetString(member).IsEmpty()) {
            withRecord.SetString("record", message.GetString(member));
        }
    }
    ByteBuffer body;
    body.AppendUtf16(withRecord.ToText());
    requests.Send(message, body, &id);
    return id;
}

} // namespace

TEST(RequestsInFlight, StoringRepliesWithoutTheirRecordAnswerTheOldestRequestOfTheirType)
{
    RequestsInFlight requests;
    Wire wire(requests);
    const uint64_t first = send(requests, request("outpatient_2002", "medical_record_number", "MZ-1"));
    send(requests, request("outpatient_3002", "medical_record_number", "MZ-9"));
    const uint64_t second = send(requests, request("outpatient_2002", "medical_record_number", "MZ-2"));
    // Ids must grow in the order of sending, since marks and "sent after" checks compare them as
    // numbers.
    ASSERT_LT(first, second);
    EXPECT_EQ(wire.frames.size(), 3u) << "storing requests never wait for one another";

    // The reply names no record, so age alone decides: MZ-1 was sent before MZ-2. The request of
    // another type sent between them is passed over and keeps its place.
    std::optional<RequestOnItsWay> answered = requests.PairReply(replyOf("outpatient_2002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->id, first);
    EXPECT_EQ(answered->record, Text("MZ-1"));
    EXPECT_FALSE(answered->resultUnknown);

    answered = requests.PairReply(replyOf("outpatient_2002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->record, Text("MZ-2"));
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_2002")).has_value())
        << "a reply nobody asked for pairs nothing";
    // Only the outpatient_3002 request is left, as no reply of its type came.
    EXPECT_EQ(requests.Count(), 1u);
}

TEST(RequestsInFlight, ALookUpOfAKindOnItsWayMakesTheNextWaitAndOnlyTheNewestWaitingLeaves)
{
    RequestsInFlight requests;
    Wire wire(requests);
    // A leaves at once, B waits behind it, and C takes the single waiting place from B. So two
    // frames are on the wire after four sends, the other kind's included.
    const uint64_t first = send(requests, request("outpatient_9002", "ID", "A"));
    const uint64_t second = send(requests, request("outpatient_9002", "ID", "B"));
    const uint64_t third = send(requests, request("outpatient_9002", "ID", "C"));
    const uint64_t other = send(requests, request("outpatient_2001", "medical_record_number", "MZ-1"));
    EXPECT_EQ(wire.frames, (std::vector<std::string>{"outpatient_9002 A", "outpatient_2001 MZ-1"}))
        << "another kind never waits on this one";
    EXPECT_EQ(requests.Fate(second), RequestFate::Replaced) << "the pick the next one took the place of never leaves";
    EXPECT_EQ(requests.Fate(third), RequestFate::Pending);
    EXPECT_TRUE(requests.OnItsWay("outpatient_9002", first));
    // A request that still waits counts as pending, so the newest after id 0 is C although only A
    // has left.
    EXPECT_EQ(requests.NewestPending("outpatient_9002", 0), third);

    // The formula's reply carries no "ID": it is the answer of the one request on its way all the same.
    std::optional<RequestOnItsWay> answered = requests.PairReply(replyOf("outpatient_9002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->id, first);
    EXPECT_EQ(requests.Fate(first), RequestFate::Answered);
    // Pairing the reply is what sends the waiting request: the third frame appears inside
    // PairReply, with no tick or further call.
    ASSERT_EQ(wire.frames.size(), 3u);
    EXPECT_EQ(wire.frames.back(), "outpatient_9002 C") << "the waiting one leaves with the answer";

    answered = requests.PairReply(replyOf("outpatient_9002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->id, third);
    EXPECT_EQ(answered->record, Text("C"));
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_9002")).has_value());
    // Both answers of the other kind went by without touching this look-up.
    EXPECT_TRUE(requests.OnItsWay(other));
}

TEST(RequestsInFlight, AReplyThatNamesAnotherRecordAnswersNothingAndOneThatNamesNoneAnswersTheOneOnItsWay)
{
    struct Case
    {
        const char* type;
        const char* requestMember;
        const char* replyMember;
        bool inData;
    };
    // The member that asks and the member that answers may differ: outpatient_4002 is asked by
    // "ID" and answered by "patient_id". The last flag tells whether the reply holds its record in
    // the "data" text or, as for outpatient_1006, at the top level.
    for (const Case& c : {Case{"outpatient_1008", "medical_record_number", "medical_record_number", true},
                          Case{"outpatient_2001", "medical_record_number", "medical_record_number", true},
                          Case{"outpatient_3001", "medical_record_number", "medical_record_number", true},
                          Case{"outpatient_4002", "ID", "patient_id", true},
                          Case{"outpatient_4005", "medical_record_number", "medical_record_number", true},
                          Case{"outpatient_6006", "herbid", "herbid", true},
                          Case{"outpatient_9002", "ID", "ID", true},
                          Case{"outpatient_1016", "content", "ID", true},
                          Case{"outpatient_1006", "patient_id", "patient_id", false}}) {
        SCOPED_TRACE(c.type);
        RequestsInFlight requests;
        Wire wire(requests);
        EXPECT_TRUE(RequestsInFlight::PairsByRecord(c.type));
        // Builds a reply naming the given record in the place this type keeps it, so that one loop
        // body serves both shapes.
        const auto named = [&](const char* record) {
            return c.inData ? lookUpReply(c.type, c.replyMember, record)
                            : reply(std::string(R"({"state":"1","type":")") + c.type + R"(",")" + c.replyMember
                                    + R"(":")" + record + R"("})");
        };
        const uint64_t picked = send(requests, request(c.type, c.requestMember, "A"));
        EXPECT_FALSE(requests.PairReply(named("B")).has_value()) << "a reply naming a record nobody asked for";
        // The reply that did not match must leave the request on its way; were it used up, the
        // true answer for A next would pair nothing.
        EXPECT_TRUE(requests.OnItsWay(picked));
        std::optional<RequestOnItsWay> answered = requests.PairReply(named("A"));
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answered->id, picked);

        // A refusal, or a reply that leaves its record out, answers the one request of its kind on its way.
        const uint64_t next = send(requests, request(c.type, c.requestMember, "B"));
        // State 0 and no record at all: with one request of the kind on its way there is only one
        // it can belong to, so it pairs without a name.
        answered = requests.PairReply(reply(std::string(R"({"state":"0","type":")") + c.type + R"("})"));
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answered->id, next);
        EXPECT_EQ(requests.Count(), 0u);
    }
}

TEST(RequestsInFlight, EveryKindOfRequestIsPairedButTheUnreadSaveAndTheUnaskedOnes)
{
    struct Case
    {
        const char* type;
        bool paired;
        bool oneAtATime;
    };
    // The first flag is whether a reply is paired, the second whether a second request of the kind
    // must wait. The rows that allow several at a time are stores; the rows that are not paired
    // have no turn to wait for either.
    for (const Case& c : {Case{"outpatient_2002", true, false},
                          Case{"outpatient_4001", true, false},
                          Case{"outpatient_template_1003", true, false},
                          Case{"register", true, false},
                          Case{"outpatient_1012", true, true},
                          Case{"outpatient_1002", true, true},
                          Case{"outpatient_6003", true, true},
                          Case{"outpatient_template_1002", true, true},
                          Case{"outpatient_1008", true, true},
                          Case{"outpatient_100", true, true},
                          Case{"outpatient_101", true, true},
                          Case{"outpatient_1001", true, true},
                          Case{"outpatient_2000", true, true},
                          Case{"outpatient_3000", true, true},
                          Case{"outpatient_4000", true, true},
                          Case{"outpatient_6001", true, true},
                          Case{"outpatient_6002", true, true},
                          Case{"outpatient_6008", true, true},
                          Case{"outpatient_8001", true, true},
                          Case{"outpatient_8005", true, true},
                          Case{"outpatient_8009", true, true},
                          Case{"outpatient_9000", true, true},
                          Case{"outpatient_9001", true, true},
                          Case{"outpatient_1009", false, false},
                          Case{"outpatient_1005", false, false},
                          Case{"outpatient_1018", false, false},
                          Case{"outpatient_wx_1001", false, false},
                          Case{"version", false, false}}) {
        SCOPED_TRACE(c.type);
        // Fresh for each row, so that no request left unanswered by an earlier row is counted
        // here.
        RequestsInFlight requests;
        Wire wire(requests);
        EXPECT_EQ(RequestsInFlight::Pairs(c.type), c.paired);
        EXPECT_EQ(RequestsInFlight::OneAtATime(c.type), c.oneAtATime);
        // An unpaired type gets no id, yet its frame still goes out, as the next check shows.
        EXPECT_EQ(send(requests, request(c.type)) != 0, c.paired);
        EXPECT_EQ(wire.frames.size(), 1u) << "every request leaves";
        EXPECT_EQ(requests.AwaitsReply(), c.paired);
    }
}

TEST(RequestsInFlight, ARequestToldUnknownIsAnsweredLateAndOneSentAfterItIsNot)
{
    RequestsInFlight requests;
    Wire wire(requests);
    send(requests, request("outpatient_4001"));
    const uint64_t before = requests.LastId();
    send(requests, request("outpatient_4001"));
    // Marks what is already on its way with an id above the given one. If the three ids were 1, 2
    // and 3, the mark from 1 would reach request 2 alone: 1 is not above it, and 3 has not been
    // sent yet.
    requests.MarkResultUnknown("outpatient_4001", before);
    EXPECT_TRUE(requests.OnItsWay("outpatient_4001", before));
    const uint64_t afterUnknown = requests.LastId();
    send(requests, request("outpatient_4001"));

    const std::optional<RequestOnItsWay> earliest = requests.PairReply(replyOf("outpatient_4001"));
    ASSERT_TRUE(earliest.has_value());
    EXPECT_FALSE(earliest->resultUnknown) << "only requests sent after the mark's start are told unknown";
    // The marked request keeps its place in the queue. Were it taken out, its late reply would be
    // paired with the third request, and that store would be told the wrong result.
    const std::optional<RequestOnItsWay> late = requests.PairReply(replyOf("outpatient_4001"));
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(late->resultUnknown);
    const std::optional<RequestOnItsWay> onTime = requests.PairReply(replyOf("outpatient_4001"));
    ASSERT_TRUE(onTime.has_value());
    EXPECT_FALSE(onTime->resultUnknown);
    EXPECT_GT(onTime->id, afterUnknown);
    // Three replies have used up the three requests, so nothing is left above id 0.
    EXPECT_FALSE(requests.OnItsWay("outpatient_4001", 0));
}

TEST(RequestsInFlight, ADroppedConnectionOrARefusedSendLeavesNothingToPairAndNothingWaiting)
{
    RequestsInFlight requests;
    Wire wire(requests);
    send(requests, request("outpatient_2002", "medical_record_number", "MZ-1"));
    const uint64_t onItsWay = send(requests, request("outpatient_2001", "medical_record_number", "MZ-1"));
    const uint64_t waiting = send(requests, request("outpatient_2001", "medical_record_number", "MZ-2"));
    wire.refusing = true;
    uint64_t refused = 0;
    ByteBuffer body;
    // No other request of this kind is on its way, so the frame is tried at once and the refusal
    // comes back from Send. An id is still given, which lets the caller read the fate.
    EXPECT_FALSE(requests.Send(request("outpatient_3001", "medical_record_number", "MZ-3"), body, &refused));
    EXPECT_EQ(requests.Fate(refused), RequestFate::Dropped);
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_3001")).has_value());

    const uint64_t connection = requests.Connection();
    requests.ConnectionEnded();
    // The connection number grows with the drop, so a value noted earlier tells that the
    // connection has changed since.
    EXPECT_GT(requests.Connection(), connection);
    EXPECT_EQ(requests.Count(), 0u);
    // Unlike after a lost order, the end of a connection in good order keeps no reads: the one
    // that left and the one still waiting both end as dropped.
    EXPECT_EQ(requests.Fate(onItsWay), RequestFate::Dropped);
    EXPECT_EQ(requests.Fate(waiting), RequestFate::Dropped) << "a drop asks nothing again by itself";
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_2002")).has_value());
    requests.ConnectionMade();
    EXPECT_EQ(wire.frames.size(), 2u);
    // Ids go on growing across connections: a guard's mark taken before the drop stays below every later request.
    wire.refusing = false;
    const uint64_t last = requests.LastId();
    EXPECT_GT(send(requests, request("outpatient_2002")), last);
}

TEST(RequestsInFlight, ALostOrderPairsNothingAndAsksTheReadsAgainOnceOnTheNextConnection)
{
    RequestsInFlight requests;
    Wire wire(requests);
    int handled = 0;
    requests.OnOrderLost([&] { ++handled; });
    send(requests, request("outpatient_2002", "medical_record_number", "MZ-1"));
    const uint64_t sheet = send(requests, request("outpatient_2001", "medical_record_number", "MZ-2"));
    const uint64_t list = send(requests, request("outpatient_2000"));
    const uint64_t search = send(requests, request("outpatient_1002", "conditions", "g"));
    // Waits behind the search for "g", so it has not left yet; the last checks of this test rest
    // on that.
    const uint64_t newer = send(requests, request("outpatient_1002", "conditions", "gc"));
    // Cleared so that the frames seen later are only those sent on the new connection.
    wire.frames.clear();

    EXPECT_TRUE(requests.LoseOrder());
    // The order can be lost once per connection: the second call returns false and does not run
    // the handler again.
    EXPECT_FALSE(requests.LoseOrder());
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(requests.OrderLost());
    EXPECT_EQ(requests.Fate(search), RequestFate::Replaced) << "the newer text is asked instead";
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_2002")).has_value());
    // Even a reply that names the right record is not paired while the order is lost, so the
    // look-up stays open to be asked again.
    EXPECT_FALSE(requests.PairReply(lookUpReply("outpatient_2001", "medical_record_number", "MZ-2")).has_value());
    // Asked meanwhile, a list of another kind waits for the new connection too.
    const uint64_t waiting = send(requests, request("outpatient_3000"));

    requests.ConnectionEnded();
    // A second end with no connection made in between must not drop the kept reads; by now the
    // lost state is cleared, and an ordinary end would drop them.
    requests.ConnectionEnded();
    EXPECT_FALSE(requests.OrderLost());
    EXPECT_TRUE(wire.frames.empty()) << "nothing leaves before the new connection is up";
    // The kept reads hold on to their ids, so whoever waits on an id need not learn that the
    // request is sent again.
    for (uint64_t id : {sheet, list, newer, waiting}) {
        EXPECT_EQ(requests.Fate(id), RequestFate::Pending) << id;
    }
    requests.ConnectionMade();
    std::vector<std::string> left = wire.frames;
    // Sorted because the order in which different kinds leave is not part of what is checked; the
    // expected list is in sorted order for the same reason.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{
                  "outpatient_1002 gc", "outpatient_2000 ", "outpatient_2001 MZ-2", "outpatient_3000 "}));
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_2002")).has_value()) << "a store is never asked again";
    std::optional<RequestOnItsWay> answered =
        requests.PairReply(lookUpReply("outpatient_2001", "medical_record_number", "MZ-2"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->id, sheet);

    // Lost again, what was asked again once is given up; what left for the first time is asked again.
    EXPECT_TRUE(requests.LoseOrder());
    // A new connection allows a new loss, so the handler runs a second time.
    EXPECT_EQ(handled, 2);
    // The list has now left on two connections, which is the limit. Without one, a read that is
    // never answered would make the connection start over again and again.
    EXPECT_EQ(requests.Fate(list), RequestFate::Dropped);
    EXPECT_EQ(requests.Fate(newer), RequestFate::Pending) << "it left once only";
    EXPECT_EQ(requests.Fate(waiting), RequestFate::Pending) << "it left once only";
}

TEST(RequestsInFlight, ARequestPastItsBoundLosesTheOrderAndIsGivenUpWhileTheOneWaitingBehindItLeaves)
{
    const BoundsKept kept;
    RequestsInFlight::SetStoringBound(std::chrono::milliseconds(1000));
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(100));
    RequestsInFlight requests;
    Wire wire(requests);
    int lost = 0;
    requests.OnOrderLost([&] { ++lost; });
    // Taken before the first send, so a tick at 50 ms past it is surely under the 100 ms bound,
    // however slowly the test runs.
    const auto start = std::chrono::steady_clock::now();
    const uint64_t first = send(requests, request("outpatient_2001", "medical_record_number", "MZ-1"));
    const uint64_t next = send(requests, request("outpatient_2001", "medical_record_number", "MZ-2"));
    requests.Tick(start + std::chrono::milliseconds(50));
    EXPECT_EQ(lost, 0);
    // Counted from a time after the sends, so the request is at least 101 ms old and past its
    // bound without the test having to sleep.
    requests.Tick(std::chrono::steady_clock::now() + std::chrono::milliseconds(101));
    EXPECT_EQ(lost, 1);
    // The one that ran over is given up and not asked again, while the one behind it had not left
    // and so has spent none of its time on the wire.
    EXPECT_EQ(requests.Fate(first), RequestFate::Overdue);
    EXPECT_EQ(requests.Fate(next), RequestFate::Pending);
    requests.ConnectionEnded();
    wire.frames.clear();
    requests.ConnectionMade();
    EXPECT_EQ(wire.frames, (std::vector<std::string>{"outpatient_2001 MZ-2"}));

    // A store has its own, longer bound.
    send(requests, request("outpatient_2002", "medical_record_number", "MZ-1"));
    // Answers the look-up first. Left open, its 100 ms bound would lose the order at the 500 ms
    // tick and hide whether the store's bound of 1000 ms is used.
    requests.PairReply(lookUpReply("outpatient_2001", "medical_record_number", "MZ-2"));
    const auto sent = std::chrono::steady_clock::now();
    requests.Tick(sent + std::chrono::milliseconds(500));
    EXPECT_EQ(lost, 1);
    // 1001 ms after a time taken once the store was sent is past its bound, so the order is lost a
    // second time.
    requests.Tick(sent + std::chrono::milliseconds(1001));
    EXPECT_EQ(lost, 2);
}

TEST(RequestsInFlight, WhatWasKeptForAConnectionThatNeverComesIsGivenUpAtTheBound)
{
    const BoundsKept kept;
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(100));
    RequestsInFlight requests;
    Wire wire(requests);
    const uint64_t list = send(requests, request("outpatient_1001"));
    // This loss is what makes the list be kept when the connection ends; without it the end would
    // drop the list at once.
    requests.LoseOrder();
    requests.ConnectionEnded();
    EXPECT_EQ(requests.Fate(list), RequestFate::Pending);
    // The bound also runs while there is no connection, so a caller is not left waiting for a
    // reconnect that does not come.
    requests.Tick(std::chrono::steady_clock::now() + std::chrono::milliseconds(101));
    EXPECT_EQ(requests.Fate(list), RequestFate::Dropped);
    EXPECT_EQ(requests.Count(), 0u);
    wire.frames.clear();
    requests.ConnectionMade();
    EXPECT_TRUE(wire.frames.empty());
    // The next list leaves at once.
    send(requests, request("outpatient_1001"));
    // Giving up the kept list also frees its kind: the new one does not wait behind a request that
    // is gone.
    EXPECT_EQ(wire.frames.size(), 1u);
}

TEST(RequestsInFlight, ANewSinkKeepsNothingForTheConnectionALostOrderWasMakingAgain)
{
    RequestsInFlight requests;
    Wire first(requests);
    const uint64_t list = send(requests, request("outpatient_1001"));
    requests.LoseOrder();
    EXPECT_EQ(requests.Fate(list), RequestFate::Pending);
    // Setting a new sink after the loss ends the plan to ask again: the list kept so far is
    // dropped by the end that follows, where it would otherwise stay pending.
    Wire second(requests);
    requests.ConnectionEnded();
    EXPECT_EQ(requests.Fate(list), RequestFate::Dropped);
    send(requests, request("outpatient_1001"));
    // Leaves with no ConnectionMade call before it, so neither the lost order nor the dropped list
    // holds it back.
    EXPECT_EQ(second.frames.size(), 1u) << "a list waited for a connection that was never made";
}

// A search typed in a form that is gone: the text waiting for its turn never leaves, and the one on its way is still
// paired with its reply, so that the replies after it keep their order.
TEST(RequestsInFlight, AWithdrawnSearchNeverLeavesAndTheOneOnItsWayIsStillPaired)
{
    struct Case
    {
        const char* name;
        // The connection is being made again (the order was lost) when the waiting search is withdrawn.
        bool remaking;
    };
    for (const Case& c : {Case{"behind the one on its way", false}, Case{"kept for the next connection", true}}) {
        SCOPED_TRACE(c.name);
        RequestsInFlight requests;
        Wire wire(requests);
        const uint64_t onItsWay = send(requests, request("outpatient_1004", "name", "王"));
        const uint64_t waiting = send(requests, request("outpatient_1004", "name", "王芳"));
        const uint64_t herbs = send(requests, request("outpatient_1002", "conditions", "hq"));
        if (c.remaking) {
            // As the newer text is waiting, the loss replaces the search on its way. Withdrawing
            // the newer one later does not bring the older back, which is why only the herb search
            // leaves on the next connection.
            requests.LoseOrder();
            requests.ConnectionEnded();
        }
        // Drops the frames sent so far, so the checks below see only what leaves after the
        // withdrawal.
        wire.frames.clear();

        EXPECT_TRUE(requests.Withdraw(waiting));
        EXPECT_EQ(requests.Fate(waiting), RequestFate::Withdrawn);
        // False tells that nothing was waiting under this id any more; the fate stays as the first
        // call set it.
        EXPECT_FALSE(requests.Withdraw(waiting)) << "withdrawn once";
        if (c.remaking) {
            requests.ConnectionMade();
            EXPECT_EQ(wire.frames, (std::vector<std::string>{"outpatient_1002 hq"}))
                << "only what another form still waits for is asked again";
            continue;
        }
        // On its way, it stays: its reply is paired with it, and nothing follows it onto the wire.
        EXPECT_FALSE(requests.Withdraw(onItsWay));
        EXPECT_EQ(requests.Fate(onItsWay), RequestFate::Pending);
        const std::optional<RequestOnItsWay> answered = requests.PairReply(replyOf("outpatient_1004"));
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answered->id, onItsWay);
        EXPECT_TRUE(wire.frames.empty()) << "the withdrawn text never leaves";
        // The withdrawn search left no place in the queue, so a second reply of the kind finds
        // nothing to answer.
        EXPECT_FALSE(requests.PairReply(replyOf("outpatient_1004")).has_value());
        // Answered, a request is not withdrawn; the next of the kind leaves at once.
        EXPECT_FALSE(requests.Withdraw(onItsWay));
        EXPECT_EQ(requests.Fate(onItsWay), RequestFate::Answered);
        // This one has left too, so it cannot be withdrawn and still counts below.
        EXPECT_FALSE(requests.Withdraw(herbs));
        send(requests, request("outpatient_1004", "name", "何"));
        EXPECT_EQ(wire.frames.size(), 1u);
        // The herb search and the last name search are both on their way; the answered and the
        // withdrawn ones are no longer counted.
        EXPECT_EQ(requests.Count(), 2u);
    }
}
