#include "common/JsonObject.h"
#include "core/ClientApplication.h"
#include "core/RequestCapture.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/LoopbackServer.h"
#include "support/RandomFrames.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using W = MainWindow;

ByteBuffer bodyOf(const std::string& utf8Json)
{
    ByteBuffer body;
    body.AppendUtf16(Text::FromUtf8(utf8Json));
    return body;
}

std::string typeOf(const ByteBuffer& body)
{
    JsonObject message;
    message.Parse(Text::FromUtf16Bytes(body));
    return message.GetString("type").ToUtf8();
}

// Every reply type the server sends to the main window.
const std::vector<std::string>& serverReplyTypes()
{
    static const std::vector<std::string> types = {
        "version",
        "logon",
        "register",
        "register_code",
        "logon_code",
        "outpatient_wx_1000",
        "outpatient_wx_1001",
        "outpatient_wx_1002",
        "outpatient_wx_1003",
        "outpatient_100",
        "outpatient_101",
        "outpatient_1000",
        "outpatient_1001",
        "outpatient_1002",
        "outpatient_1003",
        "outpatient_1004",
        "outpatient_1006",
        "outpatient_1007",
        "outpatient_1008",
        "outpatient_1010",
        "outpatient_1012",
        "outpatient_1013",
        "outpatient_1014",
        "outpatient_1015",
        "outpatient_1016",
        "outpatient_1017",
        "outpatient_1018",
        "outpatient_1019",
        "outpatient_2000",
        "outpatient_2001",
        "outpatient_2002",
        "outpatient_2003",
        "outpatient_3000",
        "outpatient_3001",
        "outpatient_3002",
        "outpatient_4000",
        "outpatient_4001",
        "outpatient_4002",
        "outpatient_4003",
        "outpatient_4004",
        "outpatient_4005",
        "outpatient_4006",
        "outpatient_4007_code",
        "outpatient_4008",
        "outpatient_4009",
        "outpatient_6000",
        "outpatient_6001",
        "outpatient_6002",
        "outpatient_6003",
        "outpatient_6004",
        "outpatient_6005",
        "outpatient_6006",
        "outpatient_6007",
        "outpatient_6008",
        "outpatient_6009",
        "outpatient_8000",
        "outpatient_8001",
        "outpatient_8002",
        "outpatient_8003",
        "outpatient_8004",
        "outpatient_8005",
        "outpatient_8006",
        "outpatient_8007",
        "outpatient_8008",
        "outpatient_8009",
        "outpatient_8010",
        "outpatient_8011",
    };
    return types;
}

} // namespace

TEST(ReplyTable, EveryHandledTypeIsAServerTypeAndTheRestAreListed)
{
    MainWindow window;
    const std::vector<std::string>& all = serverReplyTypes();
    EXPECT_EQ(all.size(), 67u);
    for (const Text& type : window.Replies().Types()) {
        SCOPED_TRACE(type.ToUtf8());
        EXPECT_NE(std::find(all.begin(), all.end(), type.ToUtf8()), all.end());
    }
    // "outpatient_1007" is decided by the dispatcher itself; every other type waits for its page.
    std::string unhandled;
    size_t count = 0;
    for (const std::string& type : all) {
        if (type != "outpatient_1007" && window.Replies().Find(Text::FromUtf8(type)) == nullptr) {
            unhandled += " " + type;
            ++count;
        }
    }
    std::cout << "[ reply types no page handles yet: " << count << " ]" << unhandled << std::endl;
    EXPECT_EQ(count + window.Replies().Types().size() + 1, all.size());
}

TEST(ReplyTable, TheHomePageHandlesItsReplies)
{
    MainWindow window;
    for (const char* type : {"version",
                             "logon",
                             "register",
                             "register_code",
                             "logon_code",
                             "outpatient_wx_1000",
                             "outpatient_wx_1001",
                             "outpatient_wx_1002",
                             "outpatient_wx_1003",
                             "outpatient_100",
                             "outpatient_101"}) {
        SCOPED_TRACE(type);
        EXPECT_NE(window.Replies().Find(type), nullptr);
    }
}

TEST(ReplyTable, TypesThatAreNotExactlyListedHaveNoHandler)
{
    MainWindow window;
    const char* const strangers[] = {
        "",
        "Version",
        "LOGON",
        "Outpatient_1001",
        "outpatient_WX_1000",
        "outpatient_4007_CODE",
        "outpatient_1005",
        "outpatient_1009",
        "outpatient_9000",
        "version ",
        " logon",
        "outpatient_100\t",
        "outpatient_80",
    };
    for (const char* type : strangers) {
        SCOPED_TRACE(type);
        EXPECT_EQ(window.Replies().Find(type), nullptr);
    }
}

class FinishedConsultation : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh window each time: the kit builds a window's controls once.
        window = std::make_unique<MainWindow>();
        Text error;
        ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
        // A consultation is open: its form shows the save button and the in-consultation stamp.
        PageOf<OutpatientPage>(*window).consultationOpenButton.SetVisual(true);
        PageOf<OutpatientPage>(*window).inConsultationStamp.SetVisual(true);
    }

    // The form as it stands before the reply: open for editing.
    void expectFormStillOpen()
    {
        EXPECT_TRUE(PageOf<OutpatientPage>(*window).finishConsultationButton.GetVisual());
        EXPECT_TRUE(PageOf<OutpatientPage>(*window).consultationOpenButton.GetVisual());
        EXPECT_FALSE(PageOf<OutpatientPage>(*window).deleteVisitButton.GetVisual());
        EXPECT_FALSE(PageOf<OutpatientPage>(*window).backToWaitingButton.GetVisual());
        EXPECT_FALSE(PageOf<OutpatientPage>(*window).scrollRelayPanel.GetVisual());
        EXPECT_FALSE(PageOf<OutpatientPage>(*window).awaitingPaymentStamp.GetVisual());
        EXPECT_TRUE(PageOf<OutpatientPage>(*window).inConsultationStamp.GetVisual());
    }

    // A finish of a visit the form does not hold leaves as a press sends one; its request is taken off the capture.
    void sendFinish()
    {
        // Each case on a connection of its own: the waiting list the case before asked for is never answered here,
        // and a list of its kind on its way makes the next wait for its answer.
        RequestsInFlight::OnTheConnection().ConnectionEnded();
        Request_outpatient_1007(Text("MZ-1"), Text("{}"), Text("{}"), Text("0.00"), Text("0.00"), Text("0.00"));
        ASSERT_EQ(capture.TakeBodies(1).size(), 1u);
    }

    RequestCapture capture;
    std::unique_ptr<MainWindow> window;
};

// A finish the window did not send (nobody asked for this reply) acts on nothing: no notice, no list asked for.
TEST_F(FinishedConsultation, AnUnaskedReplyActsOnNothing)
{
    for (const char* reply :
         {R"({"state":"1","type":"outpatient_1007"})", R"({"state":"0","type":"outpatient_1007"})"}) {
        SCOPED_TRACE(reply);
        window->noticeText = Text("unchanged");
        EXPECT_EQ(window->DispatchServerReply(bodyOf(reply)), 0);
        EXPECT_EQ(window->noticeText, Text("unchanged"));
        expectFormStillOpen();
        EXPECT_EQ(capture.Pending(), 0u);
    }
}

// The answer to a finish of a visit the form does not hold is told and refreshes the waiting list; the form shown is
// left as it is: it may hold another visit, or what was typed since.
TEST_F(FinishedConsultation, ASuccessIsToldAndRefreshesTheWaitingListAndLeavesTheForm)
{
    const char* const replies[] = {
        R"({"state":"1","type":"outpatient_1007"})",
        R"({"state":1,"type":"outpatient_1007","data":"x"})",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        TearDown();
        SetUp();
        window->noticeText = Text();
        sendFinish();
        EXPECT_EQ(window->DispatchServerReply(bodyOf(reply)), 0);

        EXPECT_EQ(window->noticeText, Text("完成接诊，请到收费处进行收费！"));
        EXPECT_EQ(window->noticeMode, 2);
        expectFormStillOpen();

        const std::vector<ByteBuffer> sent = capture.TakeBodies(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(typeOf(sent[0]), "outpatient_1001");
        EXPECT_EQ(capture.Pending(), 0u);
    }
}

TEST_F(FinishedConsultation, AnyOtherStateKeepsTheFormOpenTellsTheUserAndRefreshesTheWaitingList)
{
    const char* const replies[] = {
        R"({"state":"0","type":"outpatient_1007"})",
        R"({"state":"2","type":"outpatient_1007"})",
        R"({"type":"outpatient_1007"})",
        R"({"state":"1 ","type":"outpatient_1007"})",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        sendFinish();
        EXPECT_EQ(window->DispatchServerReply(bodyOf(reply)), 0);
        EXPECT_EQ(window->noticeText, Text("完成接诊失败，请稍后重试！"));
        EXPECT_EQ(window->noticeMode, 2);
        expectFormStillOpen();
        const std::vector<ByteBuffer> sent = capture.TakeBodies(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(typeOf(sent[0]), "outpatient_1001");
    }
    EXPECT_EQ(capture.Pending(), 0u);
}

TEST_F(FinishedConsultation, RepliesThatAreNotExactlyItsTypeAreDroppedWithoutHarm)
{
    std::vector<ByteBuffer> bodies = {
        bodyOf(R"({"state":"1","type":"Outpatient_1007"})"),
        bodyOf(R"({"state":"1","type":"OUTPATIENT_1007"})"),
        bodyOf(R"({"state":"1","type":"outpatient_1009"})"),
        bodyOf(R"({"state":"1","type":"outpatient_9000"})"),
        bodyOf(R"({"state":"1"})"),
        bodyOf(R"(not json "type":"outpatient_1007")"),
        bodyOf(R"(["outpatient_1007"])"),
        bodyOf(R"("outpatient_1007")"),
        bodyOf(""),
        ByteBuffer(std::string("\x7b\x00\x22", 3)),
    };
    // A zero code unit ends the text: what follows it is never read.
    ByteBuffer cut = bodyOf(R"({"state":"1","type":"outpatient_1007"})");
    cut.Data()[4] = 0;
    cut.Data()[5] = 0;
    bodies.push_back(cut);
    window->noticeText = Text("unchanged");
    for (const ByteBuffer& body : bodies) {
        EXPECT_EQ(window->DispatchServerReply(body), 0);
    }
    EXPECT_EQ(window->noticeText, Text("unchanged"));
    expectFormStillOpen();
    EXPECT_EQ(capture.Pending(), 0u);
}

// The whole road: the loopback server, the client, the start-up object's relay, the main window's receive
// handler and its dispatcher, on the UI thread.
TEST(ReplyDispatchThroughTheClient, TenThousandRandomFramesLeaveTheDispatcherWorking)
{
    LoopbackServer server;
    LoopbackClientApp client(server);
    MainWindow* window = client.Window();
    ASSERT_NE(window, nullptr);

    client.SubscribeWindow();
    client.App().ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(1));

    std::mt19937 random(1007);
    constexpr int kFrames = 10000;
    ASSERT_TRUE(SendRandomFrames(server, random, kFrames, 96));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.FramesHandled() == kFrames; }, 30000));
    Request_outpatient_1007(Text("MZ-1"), Text("{}"), Text("{}"), Text("0.00"), Text("0.00"), Text("0.00"));
    ASSERT_TRUE(server.WaitForFrame(0).has_value());
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007"})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.FramesHandled() == kFrames + 1; }, 30000));
    EXPECT_EQ(window->noticeText, Text("完成接诊，请到收费处进行收费！"));
    // The finished consultation asked for the waiting list over the same connection.
    const auto request = server.WaitForFrame(1);
    ASSERT_TRUE(request.has_value());
    JsonObject message;
    ASSERT_TRUE(message.Parse(request->json));
    EXPECT_EQ(message.GetString("type"), Text("outpatient_1001"));
}
