#include "core/RequestsInFlight.h"

#include "common/JsonObject.h"
#include "core/ServerReply.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

// A reply that names its record is paired with the request that named it, whatever its place in the order; one that
// names none answers the oldest request of its type still on its way, as long as that order can be trusted.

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
    message.SetString("data", data.ToText());
    return reply(message.ToUtf8());
}

// The bounds as they were before a test shortened them.
class BoundsKept
{
public:
    BoundsKept()
        : m_storing(RequestsInFlight::StoringBound())
        , m_lookUp(RequestsInFlight::LookUpBound())
    {}
    ~BoundsKept()
    {
        RequestsInFlight::SetStoringBound(m_storing);
        RequestsInFlight::SetLookUpBound(m_lookUp);
    }
    BoundsKept(const BoundsKept&) = delete;
    BoundsKept& operator=(const BoundsKept&) = delete;

private:
    std::chrono::milliseconds m_storing;
    std::chrono::milliseconds m_lookUp;
};

} // namespace

TEST(RequestsInFlight, AReplyWithoutItsRecordAnswersTheOldestRequestOfItsType)
{
    RequestsInFlight requests;
    const uint64_t first = requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-1"));
    requests.NoteSent(request("outpatient_3002", "medical_record_number", "MZ-9"));
    const uint64_t second = requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-2"));
    ASSERT_LT(first, second);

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
    EXPECT_EQ(requests.Count(), 1u);
}

TEST(RequestsInFlight, ALookUpsReplyIsPairedByTheRecordItNamesWhateverItsOrder)
{
    struct Case
    {
        const char* type;
        const char* requestMember;
        const char* replyMember;
        bool inData;
    };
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
        EXPECT_TRUE(RequestsInFlight::PairsByRecord(c.type));
        // The first pick's answer never comes; the second's does, and then the first's after all.
        const uint64_t lost = requests.NoteSent(request(c.type, c.requestMember, "A"));
        const uint64_t picked = requests.NoteSent(request(c.type, c.requestMember, "B"));

        ServerReply second =
            c.inData ? lookUpReply(c.type, c.replyMember, "B")
                     : reply(std::string(R"({"state":"1","type":")") + c.type + R"(",")" + c.replyMember + R"(":"B"})");
        std::optional<RequestOnItsWay> answered = requests.PairReply(second);
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answered->id, picked);
        EXPECT_EQ(answered->record, Text("B"));

        ServerReply stray =
            c.inData ? lookUpReply(c.type, c.replyMember, "C")
                     : reply(std::string(R"({"state":"1","type":")") + c.type + R"(",")" + c.replyMember + R"(":"C"})");
        EXPECT_FALSE(requests.PairReply(stray).has_value()) << "a reply naming a record nobody asked for";

        ServerReply first =
            c.inData ? lookUpReply(c.type, c.replyMember, "A")
                     : reply(std::string(R"({"state":"1","type":")") + c.type + R"(",")" + c.replyMember + R"(":"A"})");
        answered = requests.PairReply(first);
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answered->id, lost);
        EXPECT_EQ(requests.Count(), 0u);
    }
}

TEST(RequestsInFlight, ALookUpsReplyThatNamesNoRecordIsPairedOnlyWhenOneRequestOfItsTypeIsOnItsWay)
{
    RequestsInFlight requests;
    const uint64_t only = requests.NoteSent(request("outpatient_2001", "medical_record_number", "MZ-1"));
    const ServerReply refused = reply(std::string(R"({"state":"0","type":"outpatient_2001"})"));
    std::optional<RequestOnItsWay> answered = requests.PairReply(refused);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->id, only);

    requests.NoteSent(request("outpatient_2001", "medical_record_number", "MZ-1"));
    requests.NoteSent(request("outpatient_2001", "medical_record_number", "MZ-2"));
    EXPECT_FALSE(requests.PairReply(refused).has_value()) << "it could be either's";
    EXPECT_EQ(requests.Count(), 2u);
}

TEST(RequestsInFlight, StoringRequestsLookUpsAndSearchesArePairedAndTheUnreadSaveIsNot)
{
    struct Case
    {
        const char* type;
        bool paired;
        bool byRecord;
    };
    for (const Case& c : {Case{"outpatient_2002", true, false},
                          Case{"outpatient_4001", true, false},
                          Case{"outpatient_template_1003", true, false},
                          Case{"register", true, false},
                          Case{"outpatient_1012", true, false},
                          Case{"outpatient_1002", true, false},
                          Case{"outpatient_6003", true, false},
                          Case{"outpatient_template_1002", true, false},
                          Case{"outpatient_1008", true, true},
                          Case{"outpatient_1009", false, false},
                          Case{"outpatient_2000", false, false},
                          Case{"outpatient_1005", false, false},
                          Case{"version", false, false}}) {
        SCOPED_TRACE(c.type);
        RequestsInFlight requests;
        EXPECT_EQ(RequestsInFlight::Pairs(c.type), c.paired);
        EXPECT_EQ(RequestsInFlight::PairsByRecord(c.type), c.byRecord);
        EXPECT_EQ(requests.NoteSent(request(c.type)) != 0, c.paired);
        EXPECT_EQ(requests.AwaitsReplyInOrder(), c.paired && !c.byRecord);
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

    const std::optional<RequestOnItsWay> earliest = requests.PairReply(replyOf("outpatient_4001"));
    ASSERT_TRUE(earliest.has_value());
    EXPECT_FALSE(earliest->resultUnknown) << "only requests sent after the mark's start are told unknown";
    const std::optional<RequestOnItsWay> late = requests.PairReply(replyOf("outpatient_4001"));
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(late->resultUnknown);
    const std::optional<RequestOnItsWay> onTime = requests.PairReply(replyOf("outpatient_4001"));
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
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_3002")).has_value());

    const uint64_t connection = requests.Connection();
    requests.ConnectionEnded();
    EXPECT_GT(requests.Connection(), connection);
    EXPECT_EQ(requests.Count(), 0u);
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_2002")).has_value());
    // Ids go on growing across connections: a guard's mark taken before the drop stays below every later request.
    const uint64_t last = requests.LastId();
    EXPECT_GT(requests.NoteSent(request("outpatient_2002")), last);
}

TEST(RequestsInFlight, ALostOrderPairsNothingUntilTheNextConnectionAndRunsItsHandlerOnce)
{
    RequestsInFlight requests;
    int handled = 0;
    requests.OnOrderLost([&] { ++handled; });
    requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-1"));
    requests.NoteSent(request("outpatient_2001", "medical_record_number", "MZ-2"));

    EXPECT_TRUE(requests.LoseOrder());
    EXPECT_FALSE(requests.LoseOrder());
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(requests.OrderLost());
    EXPECT_EQ(requests.Count(), 0u) << "what was on its way is handled as for a drop";

    // A request sent before the reconnect goes on the connection being ended: its reply pairs with nothing.
    requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-3"));
    EXPECT_FALSE(requests.PairReply(replyOf("outpatient_2002")).has_value());
    EXPECT_FALSE(requests.PairReply(lookUpReply("outpatient_2001", "medical_record_number", "MZ-2")).has_value());

    requests.ConnectionEnded();
    EXPECT_FALSE(requests.OrderLost());
    requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-4"));
    const std::optional<RequestOnItsWay> answered = requests.PairReply(replyOf("outpatient_2002"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->record, Text("MZ-4"));
    EXPECT_TRUE(requests.LoseOrder());
    EXPECT_EQ(handled, 2);
}

TEST(RequestsInFlight, OnlyARequestPairedInOrderPastItsBoundIsOverdue)
{
    const BoundsKept kept;
    RequestsInFlight::SetStoringBound(std::chrono::milliseconds(1000));
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(100));
    RequestsInFlight requests;
    const auto start = std::chrono::steady_clock::now();
    requests.NoteSent(request("outpatient_2001", "medical_record_number", "MZ-1"));
    EXPECT_FALSE(requests.OrderOverdue(start + std::chrono::seconds(5)))
        << "a look-up named by its record holds no order";

    requests.NoteSent(request("outpatient_2002", "medical_record_number", "MZ-1"));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_FALSE(requests.OrderOverdue(sent + std::chrono::milliseconds(500)));
    EXPECT_TRUE(requests.OrderOverdue(sent + std::chrono::milliseconds(1001)));

    requests.NoteSent(request("outpatient_6003", "search", "g"));
    const auto searched = std::chrono::steady_clock::now();
    EXPECT_TRUE(requests.OrderOverdue(searched + std::chrono::milliseconds(101))) << "a search has the look-ups' bound";
    requests.PairReply(replyOf("outpatient_2002"));
    requests.PairReply(replyOf("outpatient_6003"));
    EXPECT_FALSE(requests.OrderOverdue(searched + std::chrono::seconds(5)));
}
