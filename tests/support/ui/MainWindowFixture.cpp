#include "support/ui/MainWindowFixture.h"

#include "common/JsonObject.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"

#include <QApplication>
#include <QMetaObject>
#include <QTest>
#include <QWidget>

#include <unistd.h>

using W = rg_ExuiQiDongChuangKou;

void MainWindowFixture::SetUp()
{
    W::SetInstanceNameForTesting("vantiro-test-main-" + std::to_string(::getpid()));
    ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string() + "/"));
    serverAddress = Text(LoopbackServer::Address());
    serverPort = server.Port();
    rg_startup_class::SetEnvironment(
        [] { return std::make_unique<W>(); },
        [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); });
    app = std::make_unique<rg_startup_class>();
    window = dynamic_cast<W*>(app->MainWindow());
    ASSERT_NE(window, nullptr);
    const MainWindowHost::ScreenSize screen = window->PrimaryScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
}

void MainWindowFixture::TearDown()
{
    MessageBox::SetTestAnswerer({});
    W::SetFatalExitForTesting({});
    if (window != nullptr && window->TopWidget() != nullptr) {
        delete window->TopWidget();
    }
    app.reset();
    window = nullptr;
    rg_startup_class::SetEnvironment({}, {});
    serverAddress = VANTIRO_SERVER_ADDRESS;
    serverPort = 20061;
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
