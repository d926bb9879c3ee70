#include "common/exui/Notification.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "home/HomePage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <initializer_list>
#include <json/value.h>
#include <string>

// The clinic ends a session of its own accord: a "logon" reply that nobody asked for, with state "2", logs the
// desk out, while an unasked success logs nobody in. In-process against the scripted clinic, which sends the
// message unasked; what the clinic received afterwards is read back from it.

namespace {

class ServerLogOut : public ClinicWindowFixture
{
protected:
    ServerLogOut()
        : ClinicWindowFixture("logout")
    {}

    HomePage& home() const { return PageOf<HomePage>(*window); }

    // The clinic sends `message` unasked; returns once the window has handled it.
    void clinicSendsUnasked(const Json::Value& message)
    {
        clinic->SendUnasked(message);
        roundTrip();
    }

    // Asks for the version and waits for its reply, which writes the version label again: the clinic has then
    // read every request sent before, and the window has handled every message the clinic sent before it.
    void roundTrip()
    {
        LabelEx& version = home().login.clientVersionLabel;
        version.SetAttribute(LabelEx::kText, ExuiValue(Text()));
        Request_version();
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !version.GetAttribute(LabelEx::kText).ToText().IsEmpty(); }));
    }

    static Json::Value logon(const char* state)
    {
        Json::Value message;
        message["type"] = "logon";
        message["state"] = state;
        return message;
    }

    // How many requests of the types a log-in and the dashboard send the clinic has received.
    size_t logInRequests() const
    {
        size_t count = 0;
        for (const char* type : {"outpatient_8001", "outpatient_8005", "outpatient_100", "outpatient_101"}) {
            count += clinic->Received(type).size();
        }
        return count;
    }
};

} // namespace

TEST_F(ServerLogOut, AnUnaskedStateTwoLogsOutAndKeepsTheAccount)
{
    startProgram();
    logInBySms();
    ASSERT_FALSE(HasFatalFailure());
    // The log-in has been answered after the code was, so the prompt that the code was sent is up by now if the
    // log-in did not close it.
    if (window->promptBox.GetVisual()) {
        ExuiTestDriver::Click(window->promptCloseButton);
    }
    ASSERT_EQ(LoginSession::loggedIn, 1);
    const Text account = LoginSession::account;
    const Text password = LoginSession::password;
    ASSERT_FALSE(password.IsEmpty());
    roundTrip();
    ASSERT_FALSE(HasFatalFailure());
    const size_t afterLogIn = logInRequests();
    ASSERT_EQ(afterLogIn, 4u);

    // An unasked success from the clinic began with nobody: it changes nothing and shows nothing.
    Json::Value success = logon("1");
    success["Clinic_ID"] = "C99999999";
    success["ClinicName"] = "别家诊所";
    success["password"] = "another-credential";
    clinicSendsUnasked(success);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(LoginSession::loggedIn, 1);
    EXPECT_EQ(LoginSession::clinicId, Text("C20261001"));
    EXPECT_EQ(LoginSession::password, password);
    EXPECT_FALSE(window->promptBox.GetVisual()) << window->promptText.GetAttribute(LabelEx::kText).ToText().ToUtf8();

    // State "2" logs out: the session keeps its account and password, the prompt says why.
    Json::Value logOut = logon("2");
    logOut["Clinic_ID"] = "C20261001";
    clinicSendsUnasked(logOut);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_EQ(LoginSession::account, account);
    EXPECT_EQ(LoginSession::password, password);
    EXPECT_EQ(LoginSession::clinicId, Text("C20261001"));
    EXPECT_TRUE(window->promptBox.GetVisual());
    EXPECT_TRUE(window->promptErrorIcon.GetVisual());
    EXPECT_EQ(window->promptText.GetAttribute(LabelEx::kText).ToText(), Text("账号密码错误，请重新输入"));
    // The page is back as before log-in: the dashboard's figures hidden, the log-in form in front.
    for (const ExuiControl* box : std::initializer_list<const ExuiControl*>{&home().todaySummaryArea,
                                                                            &home().revenueArea,
                                                                            &home().clinicInfoBox,
                                                                            &home().wechatAccountBox,
                                                                            &home().customerServiceBox}) {
        EXPECT_FALSE(box->GetVisual());
    }
    EXPECT_FALSE(window->mainNavBar.GetVisual());
    EXPECT_EQ(window->CurrentPage(), 0);
    EXPECT_TRUE(home().login.accountLoginPanel.GetVisual());

    // Logged out, no page opens and nothing reaches the clinic: no log-in transition, no page's list.
    ExuiTestDriver::Click(window->promptCloseButton);
    window->mainNavBar.ChooseButton(1);
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("请先登录账号"));
    QTest::qWait(100);
    EXPECT_EQ(logInRequests(), afterLogIn);
    EXPECT_TRUE(clinic->Received("outpatient_1000").empty());
    EXPECT_TRUE(clinic->Received("outpatient_1001").empty());

    // Already logged out, a second state "2" has nothing left to end and shows nothing.
    clinicSendsUnasked(logOut);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_FALSE(window->promptBox.GetVisual());
}
