#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <string>

// The clinic logs the desk out while a person works on the patients page, on the real screen: the home page comes
// to the front as before log-in, the prompt says why, the account and password stay in the session, and the
// person logs in again on the log-in form and works on. The pictures are
// <size>-ServerLogOutScreen...-<state>.png.

namespace {

constexpr const char* kOwner = "13800138000";
constexpr int kHomePage = 0;
constexpr int kOutpatientPage = 1;
constexpr int kPatientsPage = 4;

class ServerLogOutScreen : public ScreenClinicFixture
{
protected:
    // Shown, and drawn on the screen.
    bool drawn(const char* layoutName) const
    {
        const ExuiControl& c = control(layoutName);
        return ControlGetVisual(c) != 0 && c.Widget()->isVisible();
    }

    std::string shown(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)).ToUtf8(); }
};

// The boxes of the dashboard: the day's figures, the revenue chart and the right-hand column.
const char* const kDashboard[] = {"分组框EX_工作汇总区_今日数据",
                                  "分组框EX_工作汇总区_营业数据",
                                  "分组框EX_首页_基本信息框",
                                  "分组框EX_首页_微信公众号",
                                  "分组框EX_首页_企业微信"};

} // namespace

TEST_F(ServerLogOutScreen, TheHomePageSaysWhyAndTakesTheLogInAgain)
{
    openPageAs(kOwner, "患者");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == kPatientsPage; }, lookUpPromisedMs()));
    const Text account = LoginSession::account;
    const Text password = LoginSession::password;

    Json::Value logOut;
    logOut["type"] = "logon";
    logOut["state"] = "2";
    logOut["Clinic_ID"] = "C20261001";
    clinic->SendUnasked(logOut);
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 0; }, lookUpPromisedMs()));
    EXPECT_EQ(LoginSession::account, account);
    EXPECT_EQ(LoginSession::password, password);

    // The home page comes to the front with the prompt; the dashboard's figures and the navigation are gone, as
    // before log-in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("信息框_首页_提示框"); }, lookUpPromisedMs()));
    EXPECT_EQ(window->CurrentPage(), kHomePage);
    EXPECT_EQ(shown("标签EX_185"), "账号密码错误，请重新输入");
    for (const char* box : kDashboard) {
        EXPECT_FALSE(drawn(box)) << box;
    }
    EXPECT_FALSE(drawn("工具条EX_综合导航"));
    shot("prompt-open");

    // Closed, the prompt leaves the log-in form as at start, the account still in its box.
    clickAt(onScreen("按钮EX_首页_关闭提示信息框").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn("信息框_首页_提示框"); }, lookUpPromisedMs()));
    EXPECT_TRUE(drawn("分组框EX_登录区域_账号"));
    EXPECT_TRUE(drawn("按钮EX_登录账号"));
    EXPECT_EQ(shown("编辑框EX_登录账号"), kOwner);
    EXPECT_EQ(shown("编辑框EX_登录密码"), "");
    EXPECT_TRUE(drawn("标签EX_提示_登录密码"));
    EXPECT_EQ(shown("标签EX_忘记密码"), "短信登录");
    shot("log-in-form");

    // A new SMS code for the account in the box, typed and sent: logged in again, the dashboard is back.
    const QRect mode = onScreen("标签EX_忘记密码");
    clickAt(mode.center() + QPoint(mode.width() / 4, 0));
    std::optional<std::string> code;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (code = clinic->LogOnCode(kOwner)).has_value(); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("信息框_首页_提示框"); }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_首页_关闭提示信息框").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn("信息框_首页_提示框"); }, lookUpPromisedMs()));
    clickAt(onScreen("编辑框EX_登录密码").center());
    typeKeys(code->c_str());
    EXPECT_EQ(shown("编辑框EX_登录密码"), *code);
    clickAt(onScreen("按钮EX_登录账号").center());
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("工具条EX_综合导航"); }, lookUpPromisedMs()));
    for (const char* box : kDashboard) {
        EXPECT_TRUE(drawn(box)) << box;
    }
    EXPECT_FALSE(drawn("分组框EX_登录区域_账号"));
    EXPECT_FALSE(drawn("信息框_首页_提示框"));
    EXPECT_EQ(LoginSession::account, account);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return control("窗口EX_1").Widget()->pos() == QPoint(0, 0); }, lookUpPromisedMs()));
    shot("logged-in-again");

    // The pages open again: the outpatient page with the day's waiting list.
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    const QPoint item = ScreenKeys::BarItem(control("工具条EX_综合导航"), QStringLiteral("门诊"));
    ASSERT_GE(item.x(), 0);
    clickAt(item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == kOutpatientPage; }, lookUpPromisedMs()));
    auto& waitingList = dynamic_cast<AdvancedGridEx&>(control("高级表格Ex_门诊_待诊表"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(waitingList) == 12; }, lookUpPromisedMs()));
    shot("outpatient-again");
}
