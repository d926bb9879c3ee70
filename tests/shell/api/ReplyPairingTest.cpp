#include "charge/ChargePage.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/KeyHold.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "shell/api/FormHold.h"
#include "shell/api/RecordLookUp.h"
#include "shell/api/SearchAnswer.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The look-up of a picked record, the pick list of a search and the hold of a form being sent, against the loopback
// server, which answers only when the test says: one look-up of a kind is on its way at a time and the newest pick
// waits for its turn; a look-up is given up at its bound and the connection made again; a search answers only the text
// sent last.

namespace {

using ExuiTestDriver::WaitFor;

class ReplyPairing : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openConnected();
    }
    void TearDown() override
    {
        RequestsInFlight::SetLookUpBound(m_lookUpBound);
        MainWindowFixture::TearDown();
    }

    // A frame as the window reads it from the connection.
    static ServerReply received(const std::string& json)
    {
        ByteBuffer body;
        body.AppendUtf16(Text::FromUtf8(json));
        return *ReceivedReply(body);
    }
    static ServerReply sheetOf(const char* record)
    {
        return received(std::string(R"({"type":"outpatient_2001","state":"1","data":"{\"medical_record_number\":\")")
                        + record + R"(\"}"})");
    }

private:
    const std::chrono::milliseconds m_lookUpBound = RequestsInFlight::LookUpBound();
};

} // namespace

TEST_F(ReplyPairing, AVisitPickedWhileAnotherIsOnItsWayWaitsAndOnlyItsOwnAnswerFillsThePage)
{
    RecordLookUp sheet(*window, "outpatient_2001");
    int unanswered = 0;
    sheet.OnNoAnswer([&] { ++unanswered; });
    ASSERT_TRUE(sheet.Ask(Text("MZ-7"), [] { Request_outpatient_2001(Text("MZ-7")); }));
    // The person picks another visit, and then a third, before the first one's answer.
    ASSERT_TRUE(sheet.Ask(Text("MZ-8"), [] { Request_outpatient_2001(Text("MZ-8")); }));
    ASSERT_TRUE(sheet.Ask(Text("MZ-9"), [] { Request_outpatient_2001(Text("MZ-9")); }));
    EXPECT_TRUE(sheet.OnItsWay());
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_2001") == 1; }));
    window->FlushRequests(std::chrono::seconds(5));
    EXPECT_EQ(CountOfType(server, "outpatient_2001"), 1u)
        << "a second sheet of the kind left before the first's answer";

    EXPECT_FALSE(sheetOf("MZ-8").request.has_value()) << "a record not on its way";

    // The first pick's answer, which leaves its visit number out: it answers the first request, not the pick now.
    const ServerReply first = received(R"({"type":"outpatient_2001","state":"1","data":"{}"})");
    ASSERT_TRUE(first.request.has_value());
    EXPECT_EQ(first.request->record, Text("MZ-7"));
    EXPECT_FALSE(sheet.Answers(first));
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_2001") == 2; }));
    EXPECT_EQ(LastOfType(server, "outpatient_2001").GetString("medical_record_number"), Text("MZ-9"))
        << "the pick the third took the place of left";

    const ServerReply own = received(R"({"type":"outpatient_2001","state":"1","data":"{}"})");
    EXPECT_TRUE(sheet.Answers(own));
    sheet.Done();
    EXPECT_FALSE(sheet.OnItsWay());
    QTest::qWait(300);
    EXPECT_EQ(unanswered, 0);
}

TEST_F(ReplyPairing, APickThatWaitsBehindOneNeverAnsweredLeavesOnTheNewConnectionAtThatOnesBound)
{
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(400));
    RecordLookUp formula(*window, "outpatient_9002");
    int unanswered = 0;
    formula.OnNoAnswer([&] { ++unanswered; });
    ASSERT_TRUE(formula.Ask(Text("1"), [] { Request_outpatient_9002(Text("1")); }));
    ASSERT_TRUE(formula.Ask(Text("2"), [] { Request_outpatient_9002(Text("2")); }));
    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 2 && CountOfType(server, "outpatient_9002") == 2; }))
        << "the pick waited beyond the bound of the one before it";
    EXPECT_EQ(LastOfType(server, "outpatient_9002").GetString("ID"), Text("2"));
    EXPECT_TRUE(formula.OnItsWay());
    EXPECT_EQ(unanswered, 0) << "the person was told of a pick no longer awaited";
    // A formula's answer carries no "ID": it answers the one on its way.
    EXPECT_TRUE(formula.Answers(received(R"({"type":"outpatient_9002","state":"1","data":"{\"name\":\"x\"}"})")));
}

TEST_F(ReplyPairing, ALookUpWithoutAnAnswerIsGivenUpAtItsBoundOrWhenItsConnectionEnds)
{
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(300));
    RecordLookUp sheet(*window, "outpatient_2001");
    int unanswered = 0;
    sheet.OnNoAnswer([&] { ++unanswered; });
    ASSERT_TRUE(sheet.Ask(Text("MZ-7"), [] { Request_outpatient_2001(Text("MZ-7")); }));
    ASSERT_TRUE(WaitFor([&] { return unanswered == 1; })) << "the look-up was waited for beyond its bound";
    EXPECT_FALSE(sheet.OnItsWay());
    // Its reply may still come, naming nothing: the connection is made again rather than pair it with the next.
    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 2 && window->ServerConnected(); }));

    // Asked again, then the connection drops: given up at once, not at the bound.
    RequestsInFlight::SetLookUpBound(std::chrono::minutes(10));
    ASSERT_TRUE(sheet.Ask(Text("MZ-7"), [] { Request_outpatient_2001(Text("MZ-7")); }));
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return unanswered == 2; }));
    QTest::qWait(300);
    EXPECT_EQ(unanswered, 2) << "told twice";

    // Without a connection nothing leaves, and nothing is told later.
    EXPECT_FALSE(sheet.Ask(Text("MZ-8"), [] { Request_outpatient_2001(Text("MZ-8")); }));
    EXPECT_FALSE(sheet.OnItsWay());
}

TEST_F(ReplyPairing, ALookUpWhoseRepliesNameNoRecordTakesOnlyTheReplyToItsLastRequest)
{
    RecordLookUp history(*window, "outpatient_1012");
    ASSERT_TRUE(history.Ask(Text("P1"), [] { Request_outpatient_1012(Text("P1")); }));
    ASSERT_TRUE(history.Ask(Text("P2"), [] { Request_outpatient_1012(Text("P2")); }));
    const ServerReply first = received(R"({"type":"outpatient_1012","state":"1","data":""})");
    EXPECT_FALSE(history.Answers(first)) << "the answer for the patient picked before filled the history";
    const ServerReply second = received(R"({"type":"outpatient_1012","state":"1","data":""})");
    EXPECT_TRUE(history.Answers(second));
}

TEST_F(ReplyPairing, APickListOffersOnlyTheAnswerToTheTextNowInItsBox)
{
    SearchAnswer herbs("outpatient_6003");
    herbs.Ask([] { Request_outpatient_6003(Text("g")); });
    EXPECT_TRUE(herbs.Waiting());
    EXPECT_FALSE(herbs.Current());
    herbs.Ask([] { Request_outpatient_6003(Text("gc")); });

    const ServerReply forG = received(R"({"type":"outpatient_6003","state":"1","data":""})");
    EXPECT_FALSE(herbs.Answers(forG)) << "the answer to \"g\" was offered under \"gc\"";
    EXPECT_FALSE(herbs.Current());

    const ServerReply forGc = received(R"({"type":"outpatient_6003","state":"1","data":""})");
    ASSERT_TRUE(herbs.Answers(forGc));
    herbs.Shown();
    EXPECT_TRUE(herbs.Current());
    EXPECT_FALSE(herbs.Waiting());

    herbs.Forget();
    EXPECT_FALSE(herbs.Current());
    EXPECT_FALSE(herbs.Answers(forGc));
}

TEST_F(ReplyPairing, ASearchWhoseAnswerNeverComesHasTheConnectionMadeAgain)
{
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(300));
    SearchAnswer herbs("outpatient_6003");
    herbs.Ask([] { Request_outpatient_6003(Text("g")); });
    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 2; }))
        << "the order of a connection whose reply is missing was trusted";
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }));
    // On the new connection a search is answered in order again.
    herbs.Ask([] { Request_outpatient_6003(Text("gc")); });
    EXPECT_TRUE(herbs.Answers(received(R"({"type":"outpatient_6003","state":"1","data":""})")));
}

// An Enter kept for the answer to "gc", which waits for its turn behind "g": "g" goes past its bound, the connection is
// made again and "gc" asked on it; the keys still come back at the bound counted from the Enter, after the list has
// said that no answer came.
TEST_F(ReplyPairing, AKeptEnterWaitsOneBoundCountedFromItHoweverItsTextIsAskedAgain)
{
    constexpr std::chrono::milliseconds kBound{1500};
    RequestsInFlight::SetLookUpBound(kBound);
    SearchAnswer herbs("outpatient_6003");
    bool keysWaitedWhenTold = false;
    int told = 0;
    herbs.OnNoAnswer(*window, [&] {
        ++told;
        keysWaitedWhenTold = KeyHold::KeysWait();
    });
    herbs.Ask([] { Request_outpatient_6003(Text("g")); });
    herbs.Ask([] { Request_outpatient_6003(Text("gc")); });
    const auto enter = std::chrono::steady_clock::now();
    ASSERT_TRUE(herbs.KeepEnter());
    EXPECT_TRUE(KeyHold::KeysWait());
    ASSERT_TRUE(WaitFor([] { return !KeyHold::KeysWait(); }, 4 * static_cast<int>(kBound.count())));
    const auto waited = std::chrono::steady_clock::now() - enter;
    EXPECT_GE(waited, kBound - std::chrono::milliseconds(50));
    EXPECT_LT(waited, kBound + std::chrono::milliseconds(1000))
        << "the keys waited a bound more for the text asked again";
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(keysWaitedWhenTold) << "the keys came back before the list said that no answer came";
    EXPECT_TRUE(herbs.Unanswered());
}

// A look-up that loads a form for the person keeps the input while it is on its way: until its answer, or until it is
// given up at its bound, after the page has been told; asked again for the record shown, it keeps none.
TEST_F(ReplyPairing, ALookUpThatLoadsAFormKeepsTheInputUntilItsAnswerOrItsBound)
{
    RecordLookUp sheet(*window, "outpatient_2001", RecordLookUp::Input::Kept);
    ASSERT_TRUE(sheet.Ask(Text("MR1"), [] { Request_outpatient_2001(Text("MR1")); }));
    EXPECT_TRUE(KeyHold::KeysWait());
    ASSERT_TRUE(sheet.Answers(sheetOf("MR1")));
    sheet.Done();
    EXPECT_TRUE(WaitFor([] { return !KeyHold::KeysWait(); }));

    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(300));
    bool keysWaitedWhenTold = false;
    sheet.OnNoAnswer([&] { keysWaitedWhenTold = KeyHold::KeysWait(); });
    ASSERT_TRUE(sheet.Ask(Text("MR2"), [] { Request_outpatient_2001(Text("MR2")); }));
    EXPECT_TRUE(KeyHold::KeysWait());
    ASSERT_TRUE(WaitFor([&] { return !sheet.OnItsWay(); }, 5000));
    EXPECT_TRUE(keysWaitedWhenTold);
    EXPECT_TRUE(WaitFor([] { return !KeyHold::KeysWait(); }));

    // The record shown asked again to bring it up to date loads nothing the person waits for: the input goes on.
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }, 5000));
    ASSERT_TRUE(sheet.AskAgain(Text("MR2"), [] { Request_outpatient_2001(Text("MR2")); }));
    EXPECT_TRUE(sheet.OnItsWay());
    EXPECT_FALSE(KeyHold::KeysWait());
    sheet.Done();

    // A look-up that does not load a form for the person leaves the input as it is.
    RecordLookUp history(*window, "outpatient_1012");
    ASSERT_TRUE(history.Ask(Text("P1"), [] { Request_outpatient_1012(Text("P1")); }));
    EXPECT_FALSE(KeyHold::KeysWait());
}

TEST_F(ReplyPairing, AHeldFormLetsGoOfExactlyWhatItHeld)
{
    auto& page = PageOf<ChargePage>(*window);
    ExuiControl& settle = page.checkout.settleButton;
    ExuiControl& refund = page.refundButton;
    settle.SetDisabled(false);
    refund.SetDisabled(true);
    FormHold hold{&settle, &refund};
    hold.Hold();
    EXPECT_TRUE(hold.Held());
    EXPECT_TRUE(settle.GetDisabled());
    EXPECT_TRUE(refund.GetDisabled());
    hold.Hold();
    hold.LetGo();
    EXPECT_FALSE(settle.GetDisabled());
    EXPECT_TRUE(refund.GetDisabled()) << "a control disabled before the hold was enabled by it";
    hold.LetGo();
    EXPECT_FALSE(settle.GetDisabled());
}
