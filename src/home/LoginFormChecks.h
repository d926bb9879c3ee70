#pragma once

#include "common/Text.h"

#include <optional>

// The checks of the account log-in and sign-up forms, apart from the window: each gives the box whose
// notice refuses the input and the notice's text, or nothing when the form may be sent. A box counts as
// empty when it holds no text or starts with a NUL; texts compare exactly, without trimming or case folding.

enum class LoginBox
{
    Account,
    Password,
};

enum class SignUpBox
{
    ClinicName,
    Phone,
    Code,
    Password,
    Confirmation,
};

template <typename Box> struct FormRefusal
{
    Box box;
    Text text;

    friend bool operator==(const FormRefusal&, const FormRefusal&) = default;
};

struct SignUpForm
{
    Text clinicName;
    Text phone;
    Text code;
    Text password;
    Text confirmation;
};

bool IsFormTextEmpty(const Text& text);

// The log-in button: an account and a password (or code) other than the hint texts.
std::optional<FormRefusal<LoginBox>> CheckLoginForm(const Text& account, const Text& password);
// The log-in method: "2" (SMS code) while the code marker is shown, else "1" (password).
Text LoginMethod(bool codeMarkerVisible);
// The sign-up button: the first failing check, in the order the form is read.
std::optional<FormRefusal<SignUpBox>> CheckSignUpForm(const SignUpForm& form);
// The send-code button of the sign-up form: only an empty phone is refused, any format is sent.
std::optional<FormRefusal<SignUpBox>> CheckSignUpPhone(const Text& phone);
// Whether an account is a mainland mobile number (the SMS log-in asks for one).
bool IsMobileNumber(const Text& account);
