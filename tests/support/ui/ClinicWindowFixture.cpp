/*
 * Runs the program in the test's own process against a scripted clinic server. SetUp clears the
 * session state, which is global and would otherwise carry over between tests, and points the
 * program at the test's keys. A test then calls startProgram and, if it needs a session,
 * logInBySms, which works on the window and clinic that startProgram made. TearDown takes down the
 * window, the client and the clinic in that order.
 */
#include "support/ui/ClinicWindowFixture.h"

#include "common/exui/KeyHold.h"
#include "common/exui/LabelEx.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "home/HomePage.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <unistd.h>

ClinicWindowFixture::ClinicWindowFixture(std::string tag)
    : m_tag(std::move(tag))
{}

void ClinicWindowFixture::SetUp()
{
    LoginSession::account = Text();
    LoginSession::password = Text();
    LoginSession::openId = Text();
    LoginSession::clinicId = Text();
    LoginSession::loggedIn = 0;
    // With the tag "home" and process 4321 the name ends in home-4321, so two runs of the same
    // test program differ too.
    MainWindow::SetInstanceNameForTesting("vantiro-test-" + m_tag + "-" + std::to_string(::getpid()));
    ProgramFolder::SetForTesting(Text::FromUtf8(keys.Folder().string() + "/"));
    SetPasswordKeyFolder(keys.Folder());
}

void ClinicWindowFixture::TearDown()
{
    // Input kept while a record was on its way is served first: it belongs to this test's window.
    ExuiTestDriver::WaitFor([] { return !KeyHold::KeysWait(); });
    // Either is null when startProgram failed early or was not called.
    if (window != nullptr && window->TopWidget() != nullptr) {
        delete window->TopWidget();
    }
    client.reset();
    clinic.reset();
    window = nullptr;
    connectionUp = 0;
    LoginSession::loggedIn = 0;
    ProgramFolder::SetForTesting(Text());
}

void ClinicWindowFixture::startProgram(std::optional<std::chrono::milliseconds> weChatScanDelay)
{
    ClinicOptions options;
    options.weChatScanDelay = weChatScanDelay;
    if (!clinicImageHost.empty()) {
        options.imageHost = clinicImageHost;
    }
    std::string error;
    clinic = ClinicServer::Start(options, &error);
    ASSERT_NE(clinic, nullptr) << error;
    // The client needs the address and port of a running clinic, so the clinic comes first.
    client = std::make_unique<LoopbackClientApp>(clinic->Address(), clinic->Port());
    window = client->Window();
    ASSERT_NE(window, nullptr);
    // Set before the build, since the pages are laid out from these two globals.
    screenWidth = 1920;
    screenHeight = 1080;
    Text buildError;
    ASSERT_TRUE(window->BuildFromLayout(&buildError)) << buildError.ToUtf8();
    window->mainWindowBox.RaiseCreated();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
}

void ClinicWindowFixture::logInBySms(const char* account)
{
    HomePage& home = PageOf<HomePage>(*window);
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return !home.login.clientVersionLabel.GetAttribute(LabelEx::kText).ToText().IsEmpty(); }));
    home.login.loginAccountBox.SetAttribute(EditBoxEx::kText, Text(account));
    ExuiTestDriver::Click(home.login.loginModeLabel);
    std::optional<std::string> code;
    // The clinic may have no code until the request has reached it; assigning inside the condition
    // keeps the code for the password box below.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return (code = clinic->LogOnCode(account)).has_value(); }));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return window->promptCloseButton.GetVisual(); }));
    ExuiTestDriver::Click(window->promptCloseButton);
    home.login.loginPasswordBox.SetAttribute(EditBoxEx::kText, Text::FromUtf8(*code));
    ExuiTestDriver::Click(home.login.loginButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }));
}
