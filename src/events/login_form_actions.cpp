/*
 * Wires the log-in and sign-up forms to their checks and requests. A submit handler reads the
 * boxes, runs a check, and either pops a notice at the box concerned and stops or sends the
 * request. The log-in mode is held in the controls themselves: the mode label's text and the
 * visibility of loginCodeHint change together, and the log-in button reads the latter. The hint
 * labels are shown and hidden by hand whenever a box is entered, by a click on its hint or by
 * focus.
 */
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "events/LoginFormChecks.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <array>

// The account log-in and sign-up forms: their checks, the switch between password and SMS-code log-in, the
// SMS-code requests and the hints that lie over empty boxes.

namespace {

constexpr int32_t kNoticeMs = 1500;
constexpr int32_t kLoginPanelKind = 1;
constexpr int32_t kSignUpPanelKind = 0;

Text boxText(const EditBoxEx& box)
{
    return GetAttribute_EditBoxEx(box, EditBoxEx::kText).ToText();
}

// Both forms report a failed check through here, each with its own kind. It only shows the notice,
// so the caller must return afterwards to keep the request from being sent.
void refuse(ExuiControl& box, const Text& text, int32_t kind)
{
    Notification::PopUp(Text(), text, "确定&&取消", kind, box, kNoticeMs);
}

// Used when a hint is clicked: the label took the click, so the box beneath has to be given the
// focus explicitly.
void focusAtStart(EditBoxEx& box)
{
    ControlSetFocusControl(box);
    SetInsertCursor_EditBoxEx(box, 0);
}

} // namespace

void rg_ExuiQiDongChuangKou::RegisterLoginFormActions()
{
    using Kind = ControlEventKind;

    controlActions.Add(Kind::ButtonClicked, loginButton, [this](const ControlEventArgs&) {
        const Text account = boxText(loginAccountBox);
        const Text secret = boxText(loginPasswordBox);
        // The check returns a value only when it refuses, naming the box at fault and the text to
        // show; an empty result lets the log-in go on.
        if (const auto refusal = CheckLoginForm(account, secret)) {
            refuse(
                refusal->box == LoginBox::Account ? loginAccountBox : loginPasswordBox, refusal->text, kLoginPanelKind);
            return 0;
        }
        // The visibility of loginCodeHint doubles as the mode flag: the mode label's handler shows
        // it for SMS-code log-in and hides it for password log-in. Hiding or showing it for looks
        // alone would change the method sent here.
        SendLogon(LoginMethod(ControlGetVisual(loginCodeHint) != 0), account, secret);
        return 0;
    });

    controlActions.Add(Kind::LabelClicked, loginModeLabel, [this](const ControlEventArgs&) {
        // The label names the mode a click switches to, not the current one: while it reads 短信登录
        // the form is in password mode. A text other than the two compared here changes nothing.
        const Text mode = GetAttribute_LabelEx(loginModeLabel, LabelEx::kText).ToText();
        if (mode == Text("短信登录")) {
            const Text account = boxText(loginAccountBox);
            // Checked before anything is switched, so a bad number leaves the form in password
            // mode and no code is requested.
            if (!IsMobileNumber(account)) {
                ShowPrompt(false, "手机号格式错误，请重新输入！");
                return 0;
            }
            ControlSetVisual(loginCodeHint, 1);
            SetAttribute_LabelEx(loginModeLabel, LabelEx::kText, ExuiValue(Text("密码登录")));
            ControlSetVisual(loginPasswordHint, 0);
            // The code is requested as part of the switch, so going back to password mode and over
            // again requests another one.
            Request_logon_code(account);
        } else if (mode == Text("密码登录")) {
            ControlSetVisual(loginCodeHint, 0);
            SetAttribute_LabelEx(loginModeLabel, LabelEx::kText, ExuiValue(Text("短信登录")));
            ControlSetVisual(loginPasswordHint, 1);
        }
        return 0;
    });

    controlActions.Add(Kind::LabelClicked, signUpLinkLabel, [this](const ControlEventArgs&) {
        ControlSetVisual(accountLoginPanel, 0);
        ControlSetVisual(qrLoginPanel, 0);
        ControlSetVisual(registrationPanel, 1);
        return 0;
    });

    controlActions.Add(Kind::ButtonClicked, signUpSendCodeButton, [this](const ControlEventArgs&) {
        const Text phone = boxText(signUpPhoneBox);
        // Only the phone number matters for requesting a code; the other boxes may still be empty.
        if (const auto refusal = CheckSignUpPhone(phone)) {
            refuse(signUpPhoneBox, refusal->text, kSignUpPanelKind);
            return 0;
        }
        Request_register_code(phone);
        return 0;
    });

    controlActions.Add(Kind::ButtonClicked, signUpButton, [this](const ControlEventArgs&) {
        const SignUpForm form{boxText(signUpClinicNameBox),
                              boxText(signUpPhoneBox),
                              boxText(signUpCodeBox),
                              boxText(signUpPasswordBox),
                              boxText(signUpConfirmBox)};
        if (const auto refusal = CheckSignUpForm(form)) {
            // The notice appears at the confirmation box unless the switch picks another; Password
            // and Confirmation both keep this one.
            EditBoxEx* box = &signUpConfirmBox;
            switch (refusal->box) {
            case SignUpBox::ClinicName:
                box = &signUpClinicNameBox;
                break;
            case SignUpBox::Phone:
                box = &signUpPhoneBox;
                break;
            case SignUpBox::Code:
                box = &signUpCodeBox;
                break;
            case SignUpBox::Password:
            case SignUpBox::Confirmation:
                break;
            }
            refuse(*box, refusal->text, kSignUpPanelKind);
            return 0;
        }
        // The code goes last here, although it is the third member of the form.
        Request_register(form.clinicName, form.phone, form.password, form.confirmation, form.code);
        return 0;
    });

    // The log-in form's two hints: entering one box hides its hint and gives the other empty box its hint back.
    const auto enterLoginBox = [](LabelEx& hint, EditBoxEx& other, LabelEx& otherHint) {
        ControlSetVisual(hint, 0);
        if (IsFormTextEmpty(boxText(other))) {
            ControlSetVisual(otherHint, 1);
        }
    };
    controlActions.Add(Kind::LabelClicked, loginAccountHint, [this, enterLoginBox](const ControlEventArgs&) {
        enterLoginBox(loginAccountHint, loginPasswordBox, loginPasswordHint);
        focusAtStart(loginAccountBox);
        return 0;
    });
    controlActions.Add(Kind::LabelClicked, loginPasswordHint, [this, enterLoginBox](const ControlEventArgs&) {
        enterLoginBox(loginPasswordHint, loginAccountBox, loginAccountHint);
        focusAtStart(loginPasswordBox);
        return 0;
    });
    controlActions.Add(Kind::EditBoxFocusChanged, loginAccountBox, [this, enterLoginBox](const ControlEventArgs& args) {
        // Only gaining the focus is handled. A box left empty gets its hint back when the other
        // box is entered, not at the moment it loses the focus.
        if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
            enterLoginBox(loginAccountHint, loginPasswordBox, loginPasswordHint);
        }
        return 0;
    });
    controlActions.Add(
        Kind::EditBoxFocusChanged, loginPasswordBox, [this, enterLoginBox](const ControlEventArgs& args) {
            if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
                enterLoginBox(loginPasswordHint, loginAccountBox, loginAccountHint);
            }
            return 0;
        });

    // The sign-up form's five boxes and their hints.
    const std::array<std::pair<EditBoxEx*, LabelEx*>, 5> signUp = {{
        {&signUpClinicNameBox, &signUpClinicNameHint},
        {&signUpPhoneBox, &signUpPhoneHint},
        {&signUpCodeBox, &signUpCodeHint},
        {&signUpPasswordBox, &signUpPasswordHint},
        {&signUpConfirmBox, &signUpConfirmHint},
    }};
    for (size_t i = 0; i < signUp.size(); ++i) {
        // The array and the index are captured by value because the handlers outlive this
        // function; references would dangle. The pointers in the array lead to members of the
        // window, not to locals.
        const auto enter = [signUp, i] {
            ControlSetVisual(*signUp[i].second, 0);
            for (size_t j = 0; j < signUp.size(); ++j) {
                // The entered box is skipped, as its hint was just hidden and it may well be
                // empty. Entering the phone box (i = 1) with only the clinic name filled in shows
                // the hints of boxes 2, 3 and 4.
                if (j != i && IsFormTextEmpty(boxText(*signUp[j].first))) {
                    ControlSetVisual(*signUp[j].second, 1);
                }
            }
        };
        controlActions.Add(
            Kind::LabelClicked, *signUp[i].second, [enter, box = signUp[i].first](const ControlEventArgs&) {
                enter();
                focusAtStart(*box);
                return 0;
            });
        controlActions.Add(Kind::EditBoxFocusChanged, *signUp[i].first, [enter](const ControlEventArgs& args) {
            if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
                enter();
            }
            return 0;
        });
    }
}
