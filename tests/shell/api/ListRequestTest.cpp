#include "shell/api/ListRequest.h"

#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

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
