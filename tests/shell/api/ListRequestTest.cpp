#include "shell/api/ListRequest.h"

#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A list a page asks for, against the loopback server, which answers only when the test says: the hold the page puts
// on the list ends with the request, answered or not, and a list whose answer never came is asked again once.

namespace {

using ExuiTestDriver::WaitFor;

class ListRequests : public MainWindowFixture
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

    // The waiting list's reply as the window reads it from the connection.
    static ServerReply waitingList()
    {
        ByteBuffer body;
        body.AppendUtf16(Text(R"({"type":"outpatient_1001","state":"1","data":""})"));
        return *ReceivedReply(body);
    }

private:
    const std::chrono::milliseconds m_lookUpBound = RequestsInFlight::LookUpBound();
};

} // namespace

TEST_F(ListRequests, EachHoldEndsWithItsOwnRequestAndAListAskedAgainMeanwhileWaitsForTheAnswer)
{
    ListRequest list(*window, "outpatient_1001");
    int held = 0;
    ASSERT_TRUE(list.Ask([] { Request_outpatient_1001(); }, [&] { --held; }));
    ++held;
    ASSERT_TRUE(list.Ask([] { Request_outpatient_1001(); }, [&] { --held; }));
    ++held;
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_1001") == 1; }));
    window->FlushRequests(std::chrono::seconds(5));
    EXPECT_EQ(CountOfType(server, "outpatient_1001"), 1u) << "a second list of the kind left before the first's answer";
    EXPECT_EQ(held, 2);

    const ServerReply first = waitingList();
    ASSERT_TRUE(list.Answers(first));
    list.Done(first);
    EXPECT_EQ(held, 1) << "the first request's hold did not end with its answer";
    EXPECT_TRUE(list.OnItsWay());
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_1001") == 2; }));

    const ServerReply second = waitingList();
    ASSERT_TRUE(list.Answers(second));
    list.Done(second);
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(list.OnItsWay());
}

TEST_F(ListRequests, AListNeverAnsweredEndsItsHoldIsAskedAgainOnTheNewConnectionAndThenSaysItMayBeOutOfDate)
{
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(400));
    ListRequest list(*window, "outpatient_2000");
    bool held = true;
    int outOfDate = 0;
    list.OnOutOfDate([&] { ++outOfDate; });
    ASSERT_TRUE(list.Ask([] { Request_outpatient_2000(); }, [&] { held = false; }));
    ASSERT_TRUE(WaitFor([&] { return !held; })) << "the hold outlived the request";
    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 2 && CountOfType(server, "outpatient_2000") == 2; }))
        << "the list was not asked again on the new connection";
    EXPECT_TRUE(list.OnItsWay());
    EXPECT_EQ(outOfDate, 0);

    // Not answered either: the page is told, and nothing more is asked.
    ASSERT_TRUE(WaitFor([&] { return outOfDate == 1; }));
    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 3 && window->ServerConnected(); }));
    QTest::qWait(600);
    EXPECT_EQ(CountOfType(server, "outpatient_2000"), 2u);
    EXPECT_EQ(outOfDate, 1);
}

TEST_F(ListRequests, AListWhoseConnectionDropsEndsItsHoldAndIsAskedAgainOnceTheConnectionIsBack)
{
    ListRequest list(*window, "outpatient_3000");
    bool held = true;
    ASSERT_TRUE(list.Ask([] { Request_outpatient_3000(); }, [&] { held = false; }));
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_3000") == 1; }));
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !held; })) << "the hold outlived the connection";
    app->ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_3000") == 2; }))
        << "the list was not asked again once the connection was back";
    ByteBuffer body;
    body.AppendUtf16(Text(R"({"type":"outpatient_3000","state":"1","data":""})"));
    ASSERT_TRUE(WaitFor([&] { return RequestsInFlight::OnTheConnection().AwaitsReply(); }));
    EXPECT_TRUE(list.Answers(*ReceivedReply(body)));
}

namespace {

// The texts of the notices open now over `place`.
std::vector<std::string> noticesOver(const ExuiControl& place)
{
    std::vector<std::string> texts;
    for (const Notification::Shown& shown : Notification::Open()) {
        if (shown.anchorName == place.LayoutName()) {
            texts.push_back(shown.text.ToUtf8());
        }
    }
    return texts;
}

// The list of formulas of one pair as the window reads its answer from the connection.
ServerReply formulas()
{
    ByteBuffer body;
    body.AppendUtf16(Text(R"({"type":"outpatient_9001","state":"1","data":""})"));
    return *ReceivedReply(body);
}

} // namespace

// A list of one pick at a time: asked for another pick its rows go at once, and asked again for the pick it shows they
// stay. Another pick lost twice says over the list that it was not read (and it was said to be read meanwhile); the
// pick shown lost twice keeps its rows and is told out of date beside the list.
TEST_F(ListRequests, AListOfOnePickShowsNoRowsOfAnotherPickAndSaysWhetherItWasRead)
{
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(400));
    ExuiControl& place = window->mainFrame;
    ExuiControl& beside = window->mainNavBar;
    ListRequest list(*window, "outpatient_9001");
    int emptied = 0;
    int outOfDate = 0;
    list.ShowsOnePick(place, [&] { ++emptied; });
    list.TellOutOfDateOver(beside);
    list.OnOutOfDate([&] { ++outOfDate; });
    const std::string reading = ListRequest::ReadingText().ToUtf8();
    const std::string notRead = ListRequest::NotReadText().ToUtf8();
    const std::string stale = ListRequest::OutOfDateText().ToUtf8();

    ASSERT_TRUE(list.AskFor(Text("A"), [] { Request_outpatient_9001(Text("0"), Text("0")); }));
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_9001") == 1; }));
    const ServerReply first = formulas();
    ASSERT_TRUE(list.Answers(first));
    list.Done(first);
    EXPECT_TRUE(list.ShowsThePickAsked());
    const int emptiedFirst = emptied;

    // The pick shown, asked again: its rows stay; lost twice, they are told out of date.
    ASSERT_TRUE(list.AskFor(Text("A"), [] { Request_outpatient_9001(Text("0"), Text("0")); }));
    EXPECT_EQ(emptied, emptiedFirst) << "the rows of the pick shown went when it was asked again";
    ASSERT_TRUE(WaitFor([&] { return outOfDate == 1; }, 10000));
    EXPECT_EQ(noticesOver(beside), std::vector<std::string>{stale});
    EXPECT_TRUE(noticesOver(place).empty());
    EXPECT_EQ(emptied, emptiedFirst);

    // Another pick: the rows go at once, and what was said of them; it says it is read until it is lost twice.
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }, 10000));
    ASSERT_TRUE(list.AskFor(Text("B"), [] { Request_outpatient_9001(Text("0"), Text("1")); }));
    EXPECT_EQ(emptied, emptiedFirst + 1);
    EXPECT_FALSE(list.ShowsThePickAsked());
    EXPECT_TRUE(noticesOver(beside).empty()) << "the rows told out of date went, and the words stayed";
    ASSERT_TRUE(WaitFor([&] { return noticesOver(place) == std::vector<std::string>{reading}; }));
    ASSERT_TRUE(WaitFor([&] { return outOfDate == 2; }, 10000));
    EXPECT_EQ(noticesOver(place), std::vector<std::string>{notRead});
    EXPECT_TRUE(noticesOver(beside).empty());

    // Picked again, it is asked anew, and its answer shows its rows without words.
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }, 10000));
    const size_t asked = CountOfType(server, "outpatient_9001");
    ASSERT_TRUE(list.AskFor(Text("B"), [] { Request_outpatient_9001(Text("0"), Text("1")); }));
    EXPECT_TRUE(noticesOver(place).empty());
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_9001") == asked + 1; }));
    const ServerReply answer = formulas();
    ASSERT_TRUE(list.Answers(answer));
    list.Done(answer);
    EXPECT_TRUE(list.ShowsThePickAsked());
    QTest::qWait(600);
    EXPECT_TRUE(noticesOver(place).empty());
}
