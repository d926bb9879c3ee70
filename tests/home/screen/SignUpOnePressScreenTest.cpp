#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "core/LoginSession.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// Sign-up registers once per press, on the real screen against the scripted clinic: a person who presses 注册 three
// times while the clinic is slow registers one account; when the connection drops, or the answer does not come in
// time, after the clinic registered it, the person is told that the result is unknown and sent to the log-in form to
// try the account, the sign-up form keeping what was typed, and the next sign-up gets its own answer.
// Pictures: <size>-SignUpOnePress*-*.png.

namespace {

constexpr const char* kPhone = "13612345678";
constexpr const char* kSignUpButton = "按钮EX_注册账号";
constexpr const char* kPrompt = "信息框_首页_提示框";

class SignUpOnePress : public ScreenClinicFixture
{
protected:
    void TearDown() override
    {
        if (m_bound) {
            PressGuard::SetReplyBound(*m_bound);
        }
        ScreenClinicFixture::TearDown();
    }

    // A sign-up goes without its reply this long before its result counts as unknown, for this test.
    void shortenReplyBound(std::chrono::milliseconds bound)
    {
        if (!m_bound) {
            m_bound = PressGuard::ReplyBound();
        }
        PressGuard::SetReplyBound(bound);
    }

    bool drawn(const char* layoutName) const
    {
        const ExuiControl& c = control(layoutName);
        return ControlGetVisual(c) != 0 && c.Widget()->isVisible();
    }

    // Clicks the hint lying over an empty box of the sign-up form, which gives the box the focus, and types.
    void typeOverHint(const char* hint, const char* text)
    {
        clickBox(hint);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, lookUpPromisedMs()));
        typeText(text);
    }

    // Opens the sign-up form from the log-in form and fills it as a person does, the SMS code the clinic sent
    // included; the prompt that the code went is closed by its button.
    void fillSignUpForm()
    {
        showWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("标签EX_注册账号"); }, lookUpPromisedMs()));
        clickBox("标签EX_注册账号");
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("分组框EX_注册区域_注册"); }, lookUpPromisedMs()));
        typeOverHint("标签EX_提示_注册机构名称", "杏林堂");
        typeOverHint("标签EX_提示_注册手机号", kPhone);
        clickBox("按钮EX_发送注册短信");
        std::optional<std::string> code;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (code = clinic->RegisterCode(kPhone)).has_value(); }, lookUpPromisedMs()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, lookUpPromisedMs()));
        clickBox("按钮EX_首页_关闭提示信息框");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(kPrompt); }, lookUpPromisedMs()));
        typeOverHint("标签EX_提示_注册验证码", code->c_str());
        typeOverHint("标签EX_提示_注册登录密码", "xinglin88");
        typeOverHint("标签EX_提示_注册确认密码", "xinglin88");
    }

    std::string textOf(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)).ToUtf8(); }

    // Clicks a box of the form and types `text` over what it holds.
    void retype(const char* layoutName, const char* text)
    {
        clickBox(layoutName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, lookUpPromisedMs()));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeText(text);
    }

private:
    std::optional<std::chrono::milliseconds> m_bound;
};

} // namespace

TEST_F(SignUpOnePress, ThreeSlowPressesRegisterOnce)
{
    fillSignUpForm();
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("register");
    const QPoint at = onScreen(kSignUpButton).center();
    for (int press = 0; press < 3; ++press) {
        if (press > 0) {
            // The spacing is what is tested: a person who presses again because nothing seems to happen.
            QTest::qWait(700);
        }
        clickAt(at);
        if (press == 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()))
                << "nothing was sent";
        }
        EXPECT_FALSE(ExuiInspector::IsEnabled(control(kSignUpButton)))
            << "press " << press + 1 << ": 注册 takes presses while the sign-up is on its way";
    }
    shot("held");

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, lookUpPromisedMs()));
    EXPECT_EQ(textOf("标签EX_185"), "恭喜您，注册成功！");
    EXPECT_EQ(clinic->Received("register").size(), 1u);
    shot("registered");
    // Registered, the form stays as typed and 注册 stays shut until it holds another sign-up.
    clickBox("按钮EX_首页_关闭提示信息框");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(kPrompt); }, lookUpPromisedMs()));
    EXPECT_EQ(textOf("编辑框EX_注册_机构名称"), "杏林堂");
    EXPECT_FALSE(ExuiInspector::IsEnabled(control(kSignUpButton)));
    clickBox("编辑框EX_注册_机构名称");
    typeText("二");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ExuiInspector::IsEnabled(control(kSignUpButton)); }, lookUpPromisedMs()));
    EXPECT_EQ(clinic->Received("register").size(), 1u);
}

// The clinic registers the account and the connection drops before its reply.
TEST_F(SignUpOnePress, ADroppedSignUpSendsThePersonToTryTheAccount)
{
    fillSignUpForm();
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropConnectionInsteadOfReply("register");

    const BoxRead box = answerBoxAfter([&] { clickBox(kSignUpButton); },
                                       15000,
                                       [&] {
                                           // Behind the box: the log-in form, the account box holding the new phone
                                           // number.
                                           EXPECT_TRUE(drawn("分组框EX_登录区域_账号"));
                                           EXPECT_FALSE(drawn("分组框EX_注册区域_注册"));
                                           QTest::qWait(300);
                                           shot("result-unknown");
                                       });
    const std::string& title = box.title;
    const std::string& text = box.text;
    EXPECT_EQ(title, "操作结果未知");
    EXPECT_EQ(text,
              "网络连接已断开，注册的结果未知：诊所可能已经收到并办理。请先在登录页用这个手机号登录试试，看是否已经注册"
              "好了，再决定是否重新注册。");
    EXPECT_EQ(textOf("编辑框EX_登录账号"), kPhone);
    EXPECT_TRUE(ExuiInspector::IsEnabled(control(kSignUpButton)));

    // Once the connection is back the account, already in its box, logs in by SMS code: it was registered, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, 15000));
    const QRect mode = onScreen("标签EX_忘记密码");
    clickAt(mode.center() + QPoint(mode.width() / 4, 0));
    std::optional<std::string> code;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (code = clinic->LogOnCode(kPhone)).has_value(); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, lookUpPromisedMs()));
    clickBox("按钮EX_首页_关闭提示信息框");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(kPrompt); }, lookUpPromisedMs()));
    type("编辑框EX_登录密码", code->c_str());
    clickBox("按钮EX_登录账号");
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    EXPECT_EQ(LoginSession::account, Text(kPhone));
    EXPECT_EQ(clinic->Received("register").size(), 1u);
}

// The clinic registers the account but its answer is held past the bound: the person is told the result is unknown
// and sent to the log-in form with the phone number, and the desk connects again, where the held answer can no
// longer come. The person types on, into the log-in form and back in the sign-up form another clinic and phone
// number: the next sign-up gets its own answer, with no result told unknown and nothing said of the first, and both
// forms keep what was typed.
TEST_F(SignUpOnePress, ASignUpAfterOneToldUnknownGetsItsOwnAnswer)
{
    fillSignUpForm();
    ASSERT_FALSE(HasFatalFailure());
    shortenReplyBound(std::chrono::milliseconds(1500));
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    clinic->HoldReplies("register");
    clickBox(kSignUpButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs())) << "nothing was sent";
    const BoxRead box = readAndAnswerBox(8000, [&] { shot("result-unknown"); });
    EXPECT_EQ(box.title, "操作结果未知");
    EXPECT_EQ(box.text.rfind("诊所 2 秒内没有答复，注册的结果未知", 0), 0u) << box.text;
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("分组框EX_登录区域_账号"); }, lookUpPromisedMs()));
    EXPECT_EQ(textOf("编辑框EX_登录账号"), kPhone);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected(); },
        15000))
        << "the desk did not connect again";
    clinic->ReleaseHeld();

    // The log-in form: a password typed.
    clickBox("标签EX_提示_登录密码");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, lookUpPromisedMs()));
    typeKeys("xinglin88");
    // Back in the sign-up form: another clinic and phone number typed over the first, with the code sent to it.
    clickBox("标签EX_注册账号");
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn("分组框EX_注册区域_注册"); }, lookUpPromisedMs()));
    retype("编辑框EX_注册_机构名称", "济世堂");
    retype("编辑框EX_注册_手机号", "13612345679");
    clickBox("按钮EX_发送注册短信");
    std::optional<std::string> code;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (code = clinic->RegisterCode("13612345679")).has_value(); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, lookUpPromisedMs()));
    clickBox("按钮EX_首页_关闭提示信息框");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(kPrompt); }, lookUpPromisedMs()));
    retype("编辑框EX_注册_短信验证码", code->c_str());

    clickBox(kSignUpButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(kPrompt); }, lookUpPromisedMs()));
    EXPECT_EQ(textOf("标签EX_185"), "恭喜您，注册成功！");
    shot("next-sign-up");
    EXPECT_FALSE(QTest::qWaitFor([] { return BoxAnswerer::OpenBox() != nullptr; }, 2500))
        << "a result was told unknown after its own answer";
    EXPECT_EQ(textOf("标签EX_185"), "恭喜您，注册成功！");
    EXPECT_TRUE(drawn("分组框EX_注册区域_注册"));
    EXPECT_EQ(textOf("编辑框EX_注册_手机号"), "13612345679");
    EXPECT_EQ(textOf("编辑框EX_注册_机构名称"), "济世堂");
    EXPECT_EQ(textOf("编辑框EX_登录账号"), kPhone);
    EXPECT_EQ(textOf("编辑框EX_登录密码"), "xinglin88");
    EXPECT_EQ(clinic->Received("register").size(), 2u);
}
