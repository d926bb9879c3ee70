// Replies a hostile or broken server may send, taken the whole road: the loopback server, the client, the
// start-up object's relay and the main window's dispatcher, on the UI thread.
#include "common/JsonObject.h"
#include "core/AppGlobals.h"
#include "core/rg_startup_class.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/LoopbackServer.h"
#include "support/ui/LoopbackClientApp.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>

namespace {

// A reply nested past the JSON parser's limit is ignored like any reply that does not parse: nothing escapes
// the dispatcher, and the client still answers the next reply.
TEST(HostileReplies, DeeplyNestedRepliesAreIgnoredAndTheNextReplyIsServed)
{
    LoopbackServer server;
    LoopbackClientApp client(server);
    rg_ExuiQiDongChuangKou* window = client.Window();
    ASSERT_NE(window, nullptr);
    client.SubscribeWindow();
    client.App().ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(1));

    // 100,000 levels only open (the frame could not hold them closed); the parser gives up at the first
    // thousand either way.
    const std::string closed1000 = std::string(1000, '[') + std::string(1000, ']');
    const std::string open100000(100000, '[');
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007","data":)" + closed1000 + "}"));
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007","data":)" + open100000 + "}"));
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007"})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.FramesHandled() == 3; }, 10000));

    // Only the third reply was served: it asked for the waiting list over the same connection.
    const auto request = server.WaitForFrame(0);
    ASSERT_TRUE(request.has_value());
    JsonObject message;
    ASSERT_TRUE(message.Parse(request->json));
    EXPECT_EQ(message.GetString("type"), Text("outpatient_1001"));
    EXPECT_EQ(window->noticeText, Text("完成接诊，请到收费处进行收费！"));
    EXPECT_EQ(server.FrameCount(), 1u);

    // The connection's close is delivered before the test ends, so that no later test finds it up.
    client.App().Client().Stop();
    EXPECT_TRUE(QTest::qWaitFor([] { return connectionUp.load() == 0; }, 5000));
}

} // namespace
