#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "core/LoginSession.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenClinicFixture.h"

#include <QPoint>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A log-in by SMS code that the clinic answers as a success but without the credential every later request must
// carry: the code the person typed is used up and is no credential, so a desk that took it would look logged in
// while the clinic refused all it asks. The person is told and stays at the log-in form, and logs in with a new
// code. Pictures: <size>-LogInCredential-*.png.

namespace {

constexpr const char* kOwner = "13800138000";
constexpr const char* kPrompt = "信息框_首页_提示框";

class LogInCredential : public ScreenClinicFixture
{
protected:
    bool drawn(const char* layoutName) const
    {
        const ExuiControl& c = control(layoutName);
        return ControlGetVisual(c) != 0 && c.Widget()->isVisible();
    }

    std::string textOf(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)).ToUtf8(); }

    void closePrompt()
    {
        clickAt(onScreen("按钮EX_首页_关闭提示信息框").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(kPrompt); }, 5000));
    }

    // Asks for a log-in code by the mode switch (back to password mode first, where the form is in code mode),
    // types the code the clinic sent and clicks 登录.
    void logInWithANewCode()
    {
        const QRect mode = onScreen("标签EX_忘记密码");
        if (textOf("标签EX_忘记密码") == "密码登录") {
            clickAt(mode.center() + QPoint(mode.width() / 4, 0));
            ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("标签EX_忘记密码") == "短信登录"; }, 5000));
        }
        clickAt(mode.center() + QPoint(mode.width() / 4, 0));
        std::optional<std::string> code;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (code = clinic->LogOnCode(kOwner)).has_value(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, 5000));
        closePrompt();
        ASSERT_FALSE(HasFatalFailure());
        type("编辑框EX_登录密码", code->c_str());
        clickAt(onScreen("按钮EX_登录账号").center());
    }

    size_t refusals() const
    {
        size_t count = 0;
        for (const std::string& line : clinic->ConsoleLines()) {
            count += line.find("拒绝未登录的请求") != std::string::npos ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST_F(LogInCredential, ASuccessWithoutACredentialLeavesThePersonAtTheLogInForm)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("按钮EX_登录账号"); }, 5000));
    clinic->Change([](ClinicState& state) { state.WithholdNextCredential(); });
    type("编辑框EX_登录账号", kOwner);
    logInWithANewCode();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, 5000)) << "the person was told nothing";
    EXPECT_EQ(textOf("标签EX_185"), "登录没有完成：诊所没有发回登录凭据，请重新登录");
    EXPECT_TRUE(drawn("图片框EX_首页_错误图标"));
    shot("told");
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_TRUE(drawn("分组框EX_登录区域_账号"));
    EXPECT_FALSE(drawn("工具条EX_综合导航"));
    // Nothing was asked as a logged-in desk, so nothing was refused.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_8001").empty(); }, 500));
    EXPECT_TRUE(clinic->Received("outpatient_100").empty());
    EXPECT_EQ(refusals(), 0u);
    closePrompt();
    ASSERT_FALSE(HasFatalFailure());

    // A new code, and the clinic's credential with it: the desk logs in, and what it asks is answered.
    logInWithANewCode();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_8005").empty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("工具条EX_综合导航"); }, 5000));
    shot("logged-in");
    EXPECT_EQ(refusals(), 0u);
}
