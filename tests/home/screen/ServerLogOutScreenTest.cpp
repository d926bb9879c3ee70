#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/Notification.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"

#include <QTest>

#include <gtest/gtest.h>
#include <json/value.h>

// The clinic logs the desk out while a person works on the patients page, on the real screen: the next click on
// the navigation is refused, the home page says why, and the account and password stay in the session. The
// pictures are <size>-ServerLogOutScreen...-<state>.png.

namespace {

constexpr const char* kOwner = "13800138000";

class ServerLogOutScreen : public ScreenClinicFixture
{
};

} // namespace

TEST_F(ServerLogOutScreen, TheNavigationIsRefusedAndTheHomePageSaysWhy)
{
    openPageAs(kOwner, "患者");
    ASSERT_FALSE(HasFatalFailure());
    const Text account = LoginSession::account;
    const Text password = LoginSession::password;

    Json::Value logOut;
    logOut["type"] = "logon";
    logOut["state"] = "2";
    logOut["Clinic_ID"] = "C20261001";
    clinic->SendUnasked(logOut);
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 0; }, 5000));
    EXPECT_EQ(LoginSession::account, account);
    EXPECT_EQ(LoginSession::password, password);

    // A page asked for is refused; the home page comes back with the prompt.
    const QPoint item = ScreenKeys::BarItem(control("工具条EX_综合导航"), QStringLiteral("门诊"));
    ASSERT_GE(item.x(), 0);
    clickAt(item);
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("请先登录账号"));
    EXPECT_NE(ControlGetVisual(control("信息框_首页_提示框")), 0);
    EXPECT_EQ(ExuiInspector::TextOf(control("标签EX_185")), Text("账号密码错误，请重新输入"));
    shot("logged-out");
}
