/*
 * Gives each test its own running client and reads back what that client sent. SetUp makes the
 * client and fills the global screen size, open() builds the window, and openConnected() also
 * waits for the first version request to reach the server. TearDown clears the test hooks, the
 * window and the globals so that nothing leaks into the next test. The free functions parse the
 * server's recorded frames afresh on each call.
 */
#include "support/ui/MainWindowFixture.h"

#include "common/JsonObject.h"
#include "common/exui/KeyHold.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"

#include <QTest>
#include <QWidget>

#include <unistd.h>

using W = MainWindow;

void MainWindowFixture::SetUp()
{
    // The process id keeps test processes running side by side from sharing one instance name.
    W::SetInstanceNameForTesting("vantiro-test-main-" + std::to_string(::getpid()));
    ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string() + "/"));
    client = std::make_unique<LoopbackClientApp>(server);
    app = &client->App();
    window = client->Window();
    ASSERT_NE(window, nullptr);
    const MainWindowHost::ScreenSize screen = window->PrimaryScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
}

void MainWindowFixture::TearDown()
{
    MessageBox::SetTestAnswerer({});
    W::SetFatalExitForTesting({});
    // Input kept while a record was on its way is served first: it belongs to this test's window.
    static_cast<void>(QTest::qWaitFor([] { return !KeyHold::KeysWait(); }, 10000));
    // GoogleTest calls TearDown even when the assertion in SetUp failed, so window can still be
    // null here.
    if (window != nullptr && window->TopWidget() != nullptr) {
        // The widget is reached through window, so it goes before client.reset() ends the
        // application; app and window are only borrowed pointers and are cleared after that.
        delete window->TopWidget();
    }
    client.reset();
    app = nullptr;
    window = nullptr;
    connectionUp = 0;
    LoginSession::loggedIn = 0;
    ProgramFolder::SetForTesting(Text());
}

void MainWindowFixture::open()
{
    Text error;
    ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
    window->mainWindowBox.RaiseCreated();
}

void MainWindowFixture::openConnected()
{
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "version") >= 1; }, 5000));
}

std::string TypeOfFrame(const LoopbackServer::Frame& frame)
{
    JsonObject message;
    message.Parse(Text::FromUtf8(frame.json));
    return message.GetString("type").ToUtf8();
}

size_t CountOfType(const LoopbackServer& server, const std::string& type)
{
    size_t count = 0;
    for (const LoopbackServer::Frame& frame : server.Frames()) {
        count += TypeOfFrame(frame) == type ? 1 : 0;
    }
    return count;
}

JsonObject LastOfType(const LoopbackServer& server, const std::string& type)
{
    JsonObject last;
    for (const LoopbackServer::Frame& frame : server.Frames()) {
        // There is no early exit: a later match is parsed over an earlier one, so the last one
        // stays.
        if (TypeOfFrame(frame) == type) {
            last.Parse(Text::FromUtf8(frame.json));
        }
    }
    return last;
}
