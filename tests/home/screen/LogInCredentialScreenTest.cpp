#include "common/IniFile.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenClinicFixture.h"

#include <QPoint>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A log-in by SMS code that the clinic answers as a success but without a credential: the desk logs in and every
// later request carries the private-key form of the code as it was typed, which this clinic takes; no credential is
// written to the settings file. Pictures: <size>-LogInCredential-*.png.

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(kPrompt); }, lookUpPromisedMs()));
    }

    // Asks for a log-in code by the mode switch and closes the prompt that says it was sent: the code the clinic
    // sent goes to `code`.
    void askForACode(std::string& code)
    {
        const QRect mode = onScreen("标签EX_忘记密码");
        clickAt(mode.center() + QPoint(mode.width() / 4, 0));
        std::optional<std::string> sent;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (sent = clinic->LogOnCode(kOwner)).has_value(); }, lookUpPromisedMs()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, lookUpPromisedMs()));
        closePrompt();
        code = *sent;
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

TEST_F(LogInCredential, ASuccessWithoutACredentialLogsInWithThePrivateKeyFormOfTheCode)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("按钮EX_登录账号"); }, lookUpPromisedMs()));
    type("编辑框EX_登录账号", kOwner);
    std::string code;
    askForACode(code);
    ASSERT_FALSE(HasFatalFailure());
    const std::string credential = EncryptWithPrivateKey(Text::FromUtf8(code)).ToUtf8();
    ASSERT_EQ(credential.size(), 256U);
    clinic->Change([&](ClinicState& state) {
        state.WithholdNextCredential();
        state.AcceptCredential(kOwner, credential);
    });
    type("编辑框EX_登录密码", code.c_str());
    clickAt(onScreen("按钮EX_登录账号").center());

    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()))
        << textOf("标签EX_185");
    EXPECT_EQ(LoginSession::account.ToUtf8(), kOwner);
    EXPECT_EQ(LoginSession::password.ToUtf8(), credential);
    EXPECT_EQ(IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "account", "password", Text("<missing>")),
              Text());
    // What the desk asks as logged in carries the credential, and the clinic answers it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("工具条EX_综合导航"); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !clinic->Received("outpatient_8001").empty() && !clinic->Received("outpatient_8005").empty(); },
        lookUpPromisedMs()));
    EXPECT_FALSE(drawn(kPrompt)) << textOf("标签EX_185");
    shot("logged-in");
    EXPECT_EQ(refusals(), 0u);
}
