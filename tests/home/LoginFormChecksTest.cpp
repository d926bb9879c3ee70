/*
 * Runs tables of form input through the login and sign-up checks and compares the refusal that
 * comes back, if there is one, with the expected box and message. A refusal is an optional value
 * holding the box at fault and the text to show, and an empty optional lets the form through.
 * Chinese literals in the tables are UTF-8, so a mismatch may also point to text conversion.
 */
#include "home/LoginFormChecks.h"

#include <gtest/gtest.h>

TEST(LoginFormChecks, LoginForm)
{
    struct Case
    {
        const char* account;
        const char* password;
        bool refused;
        LoginBox box;
        const char* text;
    };
    // Prompt text left in a box counts as no input, but by exact match: the password prompt plus
    // one trailing space is accepted as a password. For accepted rows the box and text are fillers
    // that are not compared.
    for (const Case& c : {
             Case{"", "x", true, LoginBox::Account, "请先输入账号"},
             Case{"请输入账号/手机号", "x", true, LoginBox::Account, "请先输入账号"},
             Case{"13800000000", "", true, LoginBox::Password, "请先输入正确的登录密码"},
             Case{"13800000000", "请输入登录密码", true, LoginBox::Password, "请先输入正确的登录密码"},
             Case{"13800000000", "请输入登录密码 ", false, LoginBox::Account, ""},
             Case{"abc", "secret", false, LoginBox::Account, ""},
         }) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.password);
        const auto refusal = CheckLoginForm(Text::FromUtf8(c.account), Text::FromUtf8(c.password));
        // Must be an ASSERT: a missing refusal has to end the test before the dereference below.
        ASSERT_EQ(refusal.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(refusal->box, c.box);
            EXPECT_EQ(refusal->text.ToUtf8(), c.text);
        }
    }
    EXPECT_EQ(LoginMethod(true), Text("2"));
    EXPECT_EQ(LoginMethod(false), Text("1"));
}

TEST(LoginFormChecks, SignUpFormFirstFailureWins)
{
    struct Case
    {
        SignUpForm form;
        bool refused;
        SignUpBox box;
        const char* text;
    };
    // The third value is the SMS code and the last two are the passwords. The mismatch rows also
    // leave the code empty yet expect Confirmation, which pins the password checks ahead of the
    // code check. "Abc" against "abc" and "abc" against "abc " show that neither case nor trailing
    // space is forgiven.
    for (const Case& c : {
             Case{{"", "", "", "", ""}, true, SignUpBox::ClinicName, "请先输入您的机构名称"},
             Case{{"仁心堂", "", "", "", ""}, true, SignUpBox::Phone, "请输入您的手机号"},
             Case{{"仁心堂", "1", "", "a", ""}, true, SignUpBox::Confirmation, "请确认您的登录密码"},
             Case{{"仁心堂", "1", "", "", "a"}, true, SignUpBox::Confirmation, "请确认您的登录密码"},
             Case{{"仁心堂", "1", "", "Abc", "abc"}, true, SignUpBox::Confirmation, "您两次输入的密码不一致"},
             Case{{"仁心堂", "1", "", "abc", "abc "}, true, SignUpBox::Confirmation, "您两次输入的密码不一致"},
             Case{{"仁心堂", "1", "", "abc", "abc"}, true, SignUpBox::Code, "请输入短信验证码"},
             Case{{"仁心堂", "1", "6", "abc", "abc"}, false, SignUpBox::Code, ""},
         }) {
        SCOPED_TRACE(c.text);
        const auto refusal = CheckSignUpForm(c.form);
        ASSERT_EQ(refusal.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(refusal->box, c.box);
            EXPECT_EQ(refusal->text.ToUtf8(), c.text);
        }
    }
}

TEST(LoginFormChecks, SendCodeRefusesOnlyAnEmptyPhone)
{
    const auto refusal = CheckSignUpPhone(Text());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->box, SignUpBox::Phone);
    EXPECT_EQ(refusal->text, Text("请先输入手机号"));
    // Sending a code does not check the number's format, so two digits or plain words pass.
    EXPECT_FALSE(CheckSignUpPhone("12"));
    EXPECT_FALSE(CheckSignUpPhone("not a number"));
}

TEST(LoginFormChecks, MobileNumbers)
{
    struct Case
    {
        const char* account;
        bool mobile;
    };
    // The full-width "１" row has eleven characters, so a length check alone would accept it; the
    // 128 row has eleven ASCII digits and fails on its prefix.
    for (const Case& c : {Case{"13800000000", true},
                          Case{"19912345678", true},
                          Case{"12800000000", false},
                          Case{"138000000000", false},
                          Case{" 13800000000", false},
                          Case{"1380000000", false},
                          Case{"１3800000000", false},
                          Case{"", false}}) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(IsMobileNumber(Text::FromUtf8(c.account)), c.mobile);
    }
}
