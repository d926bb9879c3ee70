#include "core/RequestsInFlight.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>

// Replies come in the order of their requests on one connection: a reply answers the oldest request of its type
// still on its way, whatever other types came between.

namespace {

JsonObject request(const char* type, const char* member = nullptr, const char* value = nullptr)
{
    JsonObject message;
    message.SetString("type", Text(type));
    if (member != nullptr) {
        message.SetString(member, Text(value));
    }
    return message;
}

} // namespace

TEST(RequestsInFlight, AReplyAnswersTheOldestRequestOfItsTypeAndNamesItsRecord)
{
    RequestsInFlight requests;
    const uint64_t first = requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-1"));
    requests.NoteSent(request("outpatient_3002", "medical_record_number", "MZ-9"));
    const uint64_t second = requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-2"));
    ASSERT_LT(first, second);

    std::optional<RequestOnItsWay> answered = requests.PairReply(Text("outpatient_2002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->id, first);
    EXPECT_EQ(answered->record, Text("MZ-1"));
    EXPECT_FALSE(answered->resultUnknown);

    answered = requests.PairReply(Text("outpatient_2002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->record, Text("MZ-2"));
    EXPECT_FALSE(requests.PairReply(Text("outpatient_2002")).has_value()) << "a reply nobody asked for pairs nothing";
    EXPECT_EQ(requests.Count(), 1u);
}

TEST(RequestsInFlight, OnlyStoringRequestsAndThePicksLookUpsArePaired)
{
    struct Case
    {
        const char* type;
        bool paired;
    };
    for (const Case& c : {Case{"outpatient_2002", true},
                          Case{"outpatient_4001", true},
                          Case{"outpatient_template_1003", true},
                          Case{"register", true},
                          Case{"outpatient_2001", true},
                          Case{"outpatient_3001", true},
                          Case{"outpatient_1008", true},
                          Case{"outpatient_2000", false},
                          Case{"outpatient_1005", false},
                          Case{"version", false}}) {
        SCOPED_TRACE(c.type);
        RequestsInFlight requests;
        EXPECT_EQ(RequestsInFlight::Pairs(c.type), c.paired);
        EXPECT_EQ(requests.NoteSent(request(c.type)) != 0, c.paired);
        EXPECT_EQ(requests.PairReply(Text(c.type)).has_value(), c.paired);
    }
}

TEST(RequestsInFlight, ARequestToldUnknownIsAnsweredLateAndOneSentAfterItIsNot)
{
    RequestsInFlight requests;
    requests.NoteSent(request("outpatient_4001"));
    const uint64_t before = requests.LastId();
    requests.NoteSent(request("outpatient_4001"));
    requests.MarkResultUnknown("outpatient_4001", before);
    EXPECT_TRUE(requests.OnItsWay("outpatient_4001", before));
    const uint64_t afterUnknown = requests.LastId();
    requests.NoteSent(request("outpatient_4001"));

    const std::optional<RequestOnItsWay> earliest = requests.PairReply(Text("outpatient_4001"));
    ASSERT_TRUE(earliest.has_value());
    EXPECT_FALSE(earliest->resultUnknown) << "only requests sent after the mark's start are told unknown";
    const std::optional<RequestOnItsWay> late = requests.PairReply(Text("outpatient_4001"));
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(late->resultUnknown);
    const std::optional<RequestOnItsWay> onTime = requests.PairReply(Text("outpatient_4001"));
    ASSERT_TRUE(onTime.has_value());
    EXPECT_FALSE(onTime->resultUnknown);
    EXPECT_GT(onTime->id, afterUnknown);
    EXPECT_FALSE(requests.OnItsWay("outpatient_4001", 0));
}

TEST(RequestsInFlight, AnEndedConnectionOrARefusedSendLeavesNothingToPair)
{
    RequestsInFlight requests;
    requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-1"));
    const uint64_t refused = requests.NoteSent(request("outpatient_3002", "medical_record_number", "MZ-2"));
    requests.Withdraw(refused);
    EXPECT_FALSE(requests.PairReply(Text("outpatient_3002")).has_value());

    requests.ConnectionEnded();
    EXPECT_EQ(requests.Count(), 0u);
    EXPECT_FALSE(requests.PairReply(Text("outpatient_2002")).has_value());
    // Ids go on growing across connections: a guard's mark taken before the drop stays below every later request.
    const uint64_t last = requests.LastId();
    EXPECT_GT(requests.NoteSent(request("outpatient_2002")), last);
}
