/*
 * Starts the client in the test's own process and drives it against a loopback server. The fixture
 * sets process-wide state first, then creates the start-up object, builds its window, hooks into
 * the data event and connects last. A frame from the server passes through the fixture's counter
 * on its way to the window's receive handler, which lets a helper wait for it. Requests going the
 * other way are read from the server in order by a running index. Teardown undoes this in reverse
 * and clears the shared state, which would otherwise reach the next test.
 */
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/Notification.h"
#include "common/exui/WindowAnimation.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/rg_startup_class.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackServer.h"
#include "support/RsaTestKeys.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/QrReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The client in-process against the loopback server: the start-up object, its main window built from the
// layout package and subscribed to the connection, a 1920 by 1080 screen and a program folder of its own.
class LoginEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        LoginSession::account = Text();
        LoginSession::password = Text();
        LoginSession::openId = Text();
        LoginSession::clinicId = Text();
        LoginSession::loggedIn = 0;
        screenWidth = 1920;
        screenHeight = 1080;
        // The slash is needed because paths are made by plain joining, as in basicIni, which
        // appends "config/basic.ini" to the folder.
        ProgramFolder::SetForTesting(Text::FromUtf8(keys.Folder().string() + "/"));
        SetPasswordKeyFolder(keys.Folder());

        serverAddress = LoopbackServer::Address();
        serverPort = server.Port();
        // Both functions must be in place before the start-up object is made and asked for its
        // window. The second one queues each call on the application object, so it runs later from
        // the event loop and on that object's thread, not inside the caller.
        rg_startup_class::SetEnvironment([] { return std::make_unique<rg_ExuiQiDongChuangKou>(); },
                                         [](std::function<void()> call) {
                                             QMetaObject::invokeMethod(
                                                 QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
                                         });
        app = std::make_unique<rg_startup_class>();
        window = dynamic_cast<rg_ExuiQiDongChuangKou*>(app->MainWindow());
        ASSERT_NE(window, nullptr);
        Text error;
        ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
        window->PrepareWorkingFiles();
        window->FillHomePage();

        target = EventTarget::Create(window);
        rg_TongXunShiJianLei* copy = app->SubscribeClientEvents(window->eventSubscriber, window->subscriptionIndex);
        // Binding a lambda here puts the test between the connection and the window: it counts the
        // frame, then hands it to the window's own handler and returns that handler's result. This
        // is done before ConnectServer, so the first frame is counted too.
        copy->DataReceived.Bind(
            [this](void* receiver, void* sender, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t n) {
                ++framesHandled;
                return static_cast<rg_ExuiQiDongChuangKou*>(receiver)->OnClientReceive(sender, userValue, id, body, n);
            },
            target);
        app->ConnectServer();
        ASSERT_TRUE(server.WaitForConnections(1));
    }

    void TearDown() override
    {
        // Teardown also runs after a failed assertion in SetUp, so app and target may still be
        // null. The subscription index is read from the window, which was obtained from app, so
        // this has to come before app is reset.
        if (app) {
            app->UnsubscribeClientEvents(window->subscriptionIndex);
        }
        if (target) {
            target->CloseForOwnerDestruction();
        }
        app.reset();
        rg_startup_class::SetEnvironment({}, {});
        serverAddress = VANTIRO_SERVER_ADDRESS;
        serverPort = 20061;
        ProgramFolder::SetForTesting(Text());
        LoginSession::loggedIn = 0;
    }

    // Sends one message from the server and waits until the window has handled it.
    void serverSends(const std::string& json)
    {
        // Read before sending, so that a frame handled early still counts as new: with 2 handled
        // before, the wait ends at 3. A failed assertion leaves only this helper, and the calling
        // test goes on.
        const int before = framesHandled;
        ASSERT_TRUE(server.SendJson(json));
        ASSERT_TRUE(QTest::qWaitFor([&] { return framesHandled > before; }, 5000));
    }

    // The next request the client sent, parsed.
    JsonObject nextRequest()
    {
        JsonObject message;
        // The index moves on even when no frame comes: the first call waits for frame 0 and leaves
        // nextFrame at 1. A missing or unreadable frame records a failure and the message is
        // returned all the same.
        const auto frame = server.WaitForFrame(nextFrame++);
        EXPECT_TRUE(frame.has_value());
        if (frame) {
            EXPECT_TRUE(message.Parse(frame->json));
        }
        return message;
    }

    // Makes sure nothing more was sent, after the event loop has had its turn.
    void expectNothingMoreSent()
    {
        QTest::qWait(50);
        // Equality holds only if each frame received so far has been taken by nextRequest.
        EXPECT_EQ(server.FrameCount(), nextFrame);
    }

    void type(EditBoxEx& box, const char* text) { box.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(text))); }

    Text labelText(const LabelEx& label) { return label.GetAttribute(LabelEx::kText).ToText(); }

    Text basicIni(const char* key)
    {
        return IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "account", key, Text("<missing>"));
    }

    Text tile(int row, int column)
    {
        return window->homeVisitGrid.GetElementContent(row, column, 2, ElementProperty::kText);
    }

    RsaTestKeys keys;
    LoopbackServer server;
    LoopbackHttpServer http;
    std::unique_ptr<rg_startup_class> app;
    rg_ExuiQiDongChuangKou* window = nullptr;
    EventTarget* target = nullptr;
    int framesHandled = 0;
    size_t nextFrame = 0;
};

} // namespace

// The positions are those on the 1920 by 1080 screen, which SetUp sets before the layout is built.
TEST_F(LoginEndToEnd, WindowBuildsWithTheHomePage)
{
    EXPECT_TRUE(window->accountLoginPanel.GetVisual());
    EXPECT_EQ(window->accountLoginPanel.GetLeft(), 760);
    EXPECT_EQ(window->accountLoginPanel.GetTop(), 324);
    EXPECT_EQ(window->homeBottomNotice.GetLeft(), 560);
    EXPECT_EQ(window->homeBottomNotice.GetTop(), 860);
    EXPECT_EQ(window->homeVisitGrid.GetColumnCount(), 5);
    EXPECT_EQ(window->homeVisitGrid.GetItemCount(), 2);
}
