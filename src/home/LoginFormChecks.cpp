/*
 * Checks that LoginPart runs on the text of its boxes before sending a request; each form check
 * stops at its first refusal, so one notice shows at a time, and std::nullopt lets the caller go
 * on.
 */
#include "home/LoginFormChecks.h"

#include "shell/api/TextHelpers.h"

bool IsFormTextEmpty(const Text& text)
{
    // The emptiness test comes first, so At(0) is read only when there is a character.
    return text.IsEmpty() || text.At(0) == u'\0';
}

std::optional<FormRefusal<LoginBox>> CheckLoginForm(const Text& account, const Text& password)
{
    if (IsFormTextEmpty(account) || account == Text("请输入账号/手机号")) {
        return FormRefusal<LoginBox>{LoginBox::Account, "请先输入账号"};
    }
    if (IsFormTextEmpty(password) || password == Text("请输入登录密码")) {
        return FormRefusal<LoginBox>{LoginBox::Password, "请先输入正确的登录密码"};
    }
    return std::nullopt;
}

Text LoginMethod(bool codeMarkerVisible)
{
    return codeMarkerVisible ? Text("2") : Text("1");
}

std::optional<FormRefusal<SignUpBox>> CheckSignUpForm(const SignUpForm& form)
{
    if (IsFormTextEmpty(form.clinicName)) {
        return FormRefusal<SignUpBox>{SignUpBox::ClinicName, "请先输入您的机构名称"};
    }
    if (IsFormTextEmpty(form.phone)) {
        return FormRefusal<SignUpBox>{SignUpBox::Phone, "请输入您的手机号"};
    }
    // Either password left empty is refused at the confirmation box; SignUpBox::Password is never
    // returned here.
    if (IsFormTextEmpty(form.password) || IsFormTextEmpty(form.confirmation)) {
        return FormRefusal<SignUpBox>{SignUpBox::Confirmation, "请确认您的登录密码"};
    }
    if (form.password != form.confirmation) {
        return FormRefusal<SignUpBox>{SignUpBox::Confirmation, "您两次输入的密码不一致"};
    }
    if (IsFormTextEmpty(form.code)) {
        return FormRefusal<SignUpBox>{SignUpBox::Code, "请输入短信验证码"};
    }
    return std::nullopt;
}

std::optional<FormRefusal<SignUpBox>> CheckSignUpPhone(const Text& phone)
{
    if (IsFormTextEmpty(phone)) {
        return FormRefusal<SignUpBox>{SignUpBox::Phone, "请先输入手机号"};
    }
    return std::nullopt;
}

bool IsMobileNumber(const Text& account)
{
    // Eleven digits in all: 1, then 3 to 9, then nine more, so a number starting with 12 or +86
    // fails.
    return TextMatchesPattern(account, "^1[3-9]\\d{9}$");
}
