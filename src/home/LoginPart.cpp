#include "home/LoginPart.h"

#include "common/IniFile.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/Notification.h"
#include "common/exui/QrCode.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/replies/AccountReplies.h"
#include "core/replies/VersionReply.h"
#include "core/replies/WeChatReplies.h"
#include "home/LoginFormChecks.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

constexpr int32_t kNoticeMs = 1500;
constexpr int32_t kLoginPanelKind = 1;
constexpr int32_t kSignUpPanelKind = 0;
constexpr int32_t kEnterKey = 0x0D;
constexpr int32_t kEditBoxStyle = 10;

Text basicIni()
{
    return ProgramFolder::Path() + "config/basic.ini";
}

// A key of config/basic.ini's [account] section, written only when its value changes (each write replaces the
// file).
void writeAccountKey(const char* key, const Text& value)
{
    const Text file = basicIni();
    if (IniFile::Read(file, "account", key, Text("\n")) != value) {
        IniFile::Write(file, "account", key, value);
    }
}

Text boxText(const EditBoxEx& box)
{
    return box.GetAttribute(EditBoxEx::kText).ToText();
}

void refuse(ExuiControl& box, const Text& text, int32_t kind)
{
    Notification::PopUp(Text(), text, "确定&&取消", kind, box, kNoticeMs);
}

void focusAtStart(EditBoxEx& box)
{
    box.SetFocus();
    SetInsertCursor_EditBoxEx(box, 0);
}

} // namespace

LoginPart::LoginPart(PageHost& host, LoggedIn loggedIn, LoggedOut loggedOut)
    : m_host(host)
    , m_loggedIn(std::move(loggedIn))
    , m_loggedOut(std::move(loggedOut))
    , m_signUp(host, {&signUpButton})
{
    m_signUp.OnResultUnknown([this] { showLoginForNewAccount(); });
    // The log-in form holds nothing the clinic sends: once the connection is back there is nothing to ask for again,
    // and showing the form again would hide the prompt of a code asked for meanwhile, or the panel opened since.
    m_signUp.OnReconnected([] {});
}

void LoginPart::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::ButtonClicked, loginButton, this, &LoginPart::onLoginClicked);
    // Enter in the form's last box (the password, or the SMS code) logs in as the button does.
    actions.Add(Kind::EditBoxKeyDown, loginPasswordBox, [this](const ControlEventArgs& args) {
        return args.values[2] == kEnterKey ? onLoginClicked(args) : 0;
    });
    actions.Add(Kind::LabelClicked, loginModeLabel, this, &LoginPart::onLoginModeClicked);
    actions.Add(Kind::LabelClicked, signUpLinkLabel, this, &LoginPart::onSignUpLinkClicked);
    actions.Add(Kind::PictureBoxClicked, accountLoginSwitchPicture, this, &LoginPart::onAccountLoginSwitchClicked);
    actions.Add(Kind::PictureBoxClicked, qrLoginSwitchPicture, this, &LoginPart::onQrLoginSwitchClicked);
    actions.Add(Kind::PictureBoxClicked, backToLoginPicture, this, &LoginPart::onBackToLoginClicked);
    actions.Add(Kind::ButtonClicked, signUpSendCodeButton, this, &LoginPart::onSignUpSendCodeClicked);
    actions.Add(Kind::ButtonClicked, signUpButton, this, &LoginPart::onSignUpClicked);
    // A changed form is another sign-up: a registered one no longer holds the button shut.
    for (EditBoxEx* box :
         {&signUpClinicNameBox, &signUpPhoneBox, &signUpCodeBox, &signUpPasswordBox, &signUpConfirmBox}) {
        actions.Add(Kind::EditBoxTextChanged, *box, [this](const ControlEventArgs&) {
            m_signUp.Release();
            return 0;
        });
    }
    registerHintActions(actions);
}

void LoginPart::RegisterReplies(ReplyTable& replies)
{
    replies.Add("version", this, &LoginPart::OnReply_version);
    replies.Add("logon", this, &LoginPart::OnReply_logon);
    replies.Add("register", this, &LoginPart::OnReply_register);
    replies.Add("register_code", this, &LoginPart::OnReply_register_code);
    replies.Add("logon_code", this, &LoginPart::OnReply_logon_code);
    replies.Add("outpatient_wx_1002", this, &LoginPart::OnReply_outpatient_wx_1002);
    replies.Add("outpatient_wx_1003", this, &LoginPart::OnReply_outpatient_wx_1003);
}

void LoginPart::Build()
{
    loginPasswordBox.SetAttribute(kEditBoxStyle, 2);
    showLastLoginPanel();
    registrationPanel.SetVisual(false);
}

void LoginPart::showLastLoginPanel()
{
    // The log-in method the user chose last: "1" (or never chosen) phone number and password, "2" QR code.
    // Any other value leaves both panels as the layout has them.
    const Text method = IniFile::Read(basicIni(), "account", "登录方式", Text());
    if (method.IsEmpty() || method == Text("1")) {
        accountLoginPanel.SetVisual(true);
        qrLoginPanel.SetVisual(false);
    } else if (method == Text("2")) {
        accountLoginPanel.SetVisual(false);
        qrLoginPanel.SetVisual(true);
    }
}

void LoginPart::Layout(int32_t width, int32_t height)
{
    const int32_t panelTop = height / 5 + ((4 * height) / 5 - 450) / 3 - 30;
    for (GroupBoxEx* panel : {&accountLoginPanel, &qrLoginPanel, &registrationPanel}) {
        panel->SetRect((width - 400) / 2, panelTop, 400, 450);
    }
}

void LoginPart::HidePanels()
{
    for (GroupBoxEx* panel : {&accountLoginPanel, &qrLoginPanel, &registrationPanel}) {
        panel->SetVisual(false);
    }
}

void LoginPart::ShowLoginForm()
{
    // The panels as the layout has them at start, then the method chosen last, as at start.
    registrationPanel.SetVisual(false);
    accountLoginPanel.SetVisual(true);
    qrLoginPanel.SetVisual(false);
    showLastLoginPanel();
    loginModeLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("短信登录")));
    loginCodeHint.SetVisual(false);
    loginPasswordBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text()));
    loginPasswordHint.SetVisual(true);
    loginAccountHint.SetVisual(IsFormTextEmpty(boxText(loginAccountBox)));
}

// --- the forms ---------------------------------------------------------------------------------------------------

int32_t LoginPart::onLoginClicked(const ControlEventArgs& /*args*/)
{
    const Text account = boxText(loginAccountBox);
    const Text secret = boxText(loginPasswordBox);
    if (const auto refusal = CheckLoginForm(account, secret)) {
        refuse(refusal->box == LoginBox::Account ? loginAccountBox : loginPasswordBox, refusal->text, kLoginPanelKind);
        return 0;
    }
    const Text method = LoginMethod(loginCodeHint.GetVisual());
    // Without this desk's key pair the password would leave empty and the server would call it wrong.
    if (method == Text("1") && !PasswordKeysReady()) {
        m_host.ShowPrompt(false, "本机未设置密码登录，请使用短信或微信登录");
        return 0;
    }
    SendLogon(method, account, secret);
    return 0;
}

int32_t LoginPart::onLoginModeClicked(const ControlEventArgs& /*args*/)
{
    const Text mode = loginModeLabel.GetAttribute(LabelEx::kText).ToText();
    if (mode == Text("短信登录")) {
        const Text account = boxText(loginAccountBox);
        if (!IsMobileNumber(account)) {
            m_host.ShowPrompt(false, "手机号格式错误，请重新输入！");
            return 0;
        }
        loginCodeHint.SetVisual(true);
        loginModeLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("密码登录")));
        loginPasswordHint.SetVisual(false);
        Request_logon_code(account);
    } else if (mode == Text("密码登录")) {
        loginCodeHint.SetVisual(false);
        loginModeLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("短信登录")));
        loginPasswordHint.SetVisual(true);
    }
    return 0;
}

int32_t LoginPart::onSignUpLinkClicked(const ControlEventArgs& /*args*/)
{
    accountLoginPanel.SetVisual(false);
    qrLoginPanel.SetVisual(false);
    registrationPanel.SetVisual(true);
    return 0;
}

// The two log-in panels switch into each other by the picture in their corner; the choice is the panel shown at
// the next start. A failed write of the choice does not stop the switch.
int32_t LoginPart::onAccountLoginSwitchClicked(const ControlEventArgs& /*args*/)
{
    writeAccountKey("登录方式", Text("1"));
    accountLoginPanel.SetVisual(true);
    qrLoginPanel.SetVisual(false);
    return 0;
}

int32_t LoginPart::onQrLoginSwitchClicked(const ControlEventArgs& /*args*/)
{
    writeAccountKey("登录方式", Text("2"));
    accountLoginPanel.SetVisual(false);
    qrLoginPanel.SetVisual(true);
    // A code already drawn is still good; only an empty picture asks for one.
    if (loginQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty()) {
        Request_outpatient_wx_1002();
    }
    return 0;
}

// Back from the sign-up form always to the account panel, whatever method is stored.
int32_t LoginPart::onBackToLoginClicked(const ControlEventArgs& /*args*/)
{
    registrationPanel.SetVisual(false);
    accountLoginPanel.SetVisual(true);
    qrLoginPanel.SetVisual(false);
    return 0;
}

int32_t LoginPart::onSignUpSendCodeClicked(const ControlEventArgs& /*args*/)
{
    const Text phone = boxText(signUpPhoneBox);
    if (const auto refusal = CheckSignUpPhone(phone)) {
        refuse(signUpPhoneBox, refusal->text, kSignUpPanelKind);
        return 0;
    }
    Request_register_code(phone);
    return 0;
}

int32_t LoginPart::onSignUpClicked(const ControlEventArgs& /*args*/)
{
    if (m_signUp.Busy()) {
        return 0;
    }
    const SignUpForm form{boxText(signUpClinicNameBox),
                          boxText(signUpPhoneBox),
                          boxText(signUpCodeBox),
                          boxText(signUpPasswordBox),
                          boxText(signUpConfirmBox)};
    if (const auto refusal = CheckSignUpForm(form)) {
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
    if (!m_signUp.Begin("register", form.phone)) {
        return 0;
    }
    Request_register(form.clinicName, form.phone, form.password, form.confirmation, form.code);
    return 0;
}

// The sign-up form keeps what was typed behind the log-in form; the account box gets the new phone number only
// when it holds nothing of the person's.
void LoginPart::showLoginForNewAccount()
{
    registrationPanel.SetVisual(false);
    qrLoginPanel.SetVisual(false);
    accountLoginPanel.SetVisual(true);
    if (IsFormTextEmpty(boxText(loginAccountBox))) {
        loginAccountBox.SetAttribute(EditBoxEx::kText, ExuiValue(boxText(signUpPhoneBox)));
        loginAccountHint.SetVisual(IsFormTextEmpty(boxText(loginAccountBox)));
    }
}

// The hints that lie over empty boxes: entering one box hides its hint and gives the other empty boxes of its
// form their hints back.
void LoginPart::registerHintActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    const auto enterLoginBox = [](LabelEx& hint, EditBoxEx& other, LabelEx& otherHint) {
        hint.SetVisual(false);
        if (IsFormTextEmpty(boxText(other))) {
            otherHint.SetVisual(true);
        }
    };
    actions.Add(Kind::LabelClicked, loginAccountHint, [this, enterLoginBox](const ControlEventArgs&) {
        enterLoginBox(loginAccountHint, loginPasswordBox, loginPasswordHint);
        focusAtStart(loginAccountBox);
        return 0;
    });
    actions.Add(Kind::LabelClicked, loginPasswordHint, [this, enterLoginBox](const ControlEventArgs&) {
        enterLoginBox(loginPasswordHint, loginAccountBox, loginAccountHint);
        focusAtStart(loginPasswordBox);
        return 0;
    });
    actions.Add(Kind::EditBoxFocusChanged, loginAccountBox, [this, enterLoginBox](const ControlEventArgs& args) {
        if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
            enterLoginBox(loginAccountHint, loginPasswordBox, loginPasswordHint);
        }
        return 0;
    });
    actions.Add(Kind::EditBoxFocusChanged, loginPasswordBox, [this, enterLoginBox](const ControlEventArgs& args) {
        if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
            enterLoginBox(loginPasswordHint, loginAccountBox, loginAccountHint);
        }
        return 0;
    });

    const std::array<std::pair<EditBoxEx*, LabelEx*>, 5> signUp = {{
        {&signUpClinicNameBox, &signUpClinicNameHint},
        {&signUpPhoneBox, &signUpPhoneHint},
        {&signUpCodeBox, &signUpCodeHint},
        {&signUpPasswordBox, &signUpPasswordHint},
        {&signUpConfirmBox, &signUpConfirmHint},
    }};
    for (size_t i = 0; i < signUp.size(); ++i) {
        const auto enter = [signUp, i] {
            signUp[i].second->SetVisual(false);
            for (size_t j = 0; j < signUp.size(); ++j) {
                if (j != i && IsFormTextEmpty(boxText(*signUp[j].first))) {
                    signUp[j].second->SetVisual(true);
                }
            }
        };
        actions.Add(Kind::LabelClicked, *signUp[i].second, [enter, box = signUp[i].first](const ControlEventArgs&) {
            enter();
            focusAtStart(*box);
            return 0;
        });
        actions.Add(Kind::EditBoxFocusChanged, *signUp[i].first, [enter](const ControlEventArgs& args) {
            if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
                enter();
            }
            return 0;
        });
    }
}

void LoginPart::SendLogon(const Text& method, const Text& account, const Text& secret)
{
    // The reply is judged against what left here, not against what the boxes hold when it arrives.
    m_pendingLogon = PendingLogon{account, secret};
    m_logonPending = true;
    Request_logon(method, account, secret);
}

// --- replies: version and account --------------------------------------------------------------------------------

// An up-to-date client shows its name and version and asks for the log-in QR code; any other version starts
// the update, which takes the log-in panels' place.
void LoginPart::OnReply_version(const ServerReply& reply)
{
    const VersionReply parsed = ParseVersionReply(reply);
    if (parsed.version != clientVersion) {
        if (m_host.BeginUpdate(parsed.version, parsed.link)) {
            HidePanels();
        }
        return;
    }
    productNameLabel.SetAttribute(LabelEx::kText, ExuiValue(parsed.name));
    clientVersionLabel.SetAttribute(LabelEx::kText, ExuiValue(parsed.version));
    if (loginQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty()) {
        Request_outpatient_wx_1002();
    }
}

void LoginPart::OnReply_register(const ServerReply& reply)
{
    const AccountReply parsed = ParseAccountReply(reply);
    const std::optional<PromptMessage> prompt = RegisterOutcome(parsed);
    const bool done = parsed.state == Text("1");
    const bool onTime = m_signUp.End(reply, done);
    // A sign-up told unknown, answered late: the forms hold what was typed since, perhaps another sign-up, so the
    // answer says what became of the earlier one and changes neither form.
    if (!onTime && reply.request && reply.request->resultUnknown) {
        if (prompt) {
            PressGuard::TellLate(reply, done);
        }
        return;
    }
    if (prompt) {
        m_host.ShowPrompt(prompt->success, prompt->text);
    }
}

void LoginPart::OnReply_register_code(const ServerReply& reply)
{
    const auto prompt = RegisterCodeOutcome(ParseAccountReply(reply));
    if (!prompt) {
        return;
    }
    if (prompt->success) {
        signUpSendCodeButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("已发送")));
    }
    m_host.ShowPrompt(prompt->success, prompt->text);
}

void LoginPart::OnReply_logon_code(const ServerReply& reply)
{
    const auto prompt = LogonCodeOutcome(ParseAccountReply(reply));
    if (!prompt) {
        return;
    }
    m_host.ShowPrompt(prompt->success, prompt->text);
    if (prompt->success) {
        loginPasswordBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text()));
        return;
    }
    loginModeLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("短信登录")));
    loginCodeHint.SetVisual(false);
}

void LoginPart::OnReply_logon(const ServerReply& reply)
{
    const LogonReply parsed = ParseLogonReply(reply);
    // Only the answer to a log-in the user began logs in. Unasked, the server may still end a session: a
    // state "2" while logged in logs out, the account and password kept. Any other unasked reply is dropped.
    const bool serverLogOut = parsed.state == Text("2") && LoginSession::loggedIn == 1;
    if (!m_logonPending && !serverLogOut) {
        return;
    }
    m_logonPending = false;
    LoginSession::clinicId = parsed.clinicId;
    if (parsed.state == Text("2")) {
        LoginSession::loggedIn = 0;
        // Logged out, the desk goes back to the log-in form, where the prompt says why.
        if (serverLogOut) {
            m_loggedOut();
        }
        m_host.ShowPrompt(false, "账号密码错误，请重新输入");
        return;
    }
    if (parsed.state != Text("1")) {
        // Only a success logs in: an unknown outcome is a failure the user can try again.
        m_host.ShowPrompt(false, "登录失败，请稍后重新登录");
        return;
    }
    LoginSession::loggedIn = 1;
    // Without an issued credential every later request carries the private-key form of what the log-in sent: the
    // password, or the code as it was typed for a log-in by code.
    const Text credential = parsed.password.IsEmpty() ? EncryptWithPrivateKey(m_pendingLogon.secret) : parsed.password;
    writeAccountKey("ClinicID", LoginSession::clinicId);
    writeAccountKey("phone", m_pendingLogon.account);
    // No credential is kept in a file.
    writeAccountKey("password", Text());
    writeAccountKey("ClinicName", parsed.clinicName);
    LoginSession::account = m_pendingLogon.account;
    LoginSession::password = credential;
    LoginSession::openId = parsed.openId;
    m_loggedIn(Account{parsed.clinicName, parsed.nickname, parsed.headImgUrl});
}

// --- replies: the WeChat log-in -----------------------------------------------------------------------------------
// The WeChat log-in comes unasked, after a phone has scanned the code: it is taken only while the code is up.

// The version reply draws the log-in code whichever panel is up, so the picture alone does not tell that the user
// was offered the QR log-in: the panel must be shown as well.
bool LoginPart::QrLoginPending() const
{
    return LoginSession::loggedIn == 0 && qrLoginPanel.GetVisual()
           && !loginQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty();
}

void LoginPart::OnReply_outpatient_wx_1002(const ServerReply& reply)
{
    const QrLinkReply parsed = ParseQrLinkReply(reply);
    if (parsed.state != Text("1")) {
        return;
    }
    loginQrPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(QrCode::ToBitmap(parsed.url)));
}

void LoginPart::OnReply_outpatient_wx_1003(const ServerReply& reply)
{
    if (!QrLoginPending()) {
        return;
    }
    const WeChatLogon parsed = ParseWeChatLogon(reply);
    if (parsed.state != Text("1")) {
        m_host.ShowPrompt(false, "微信登录错误，请重新尝试！或联系客服");
        return;
    }
    LoginSession::loggedIn = 1;
    writeAccountKey("ClinicName", parsed.clinicName);
    LoginSession::account = parsed.account;
    LoginSession::password = parsed.password;
    LoginSession::openId = parsed.openId;
    m_loggedIn(Account{parsed.clinicName, parsed.nickname, parsed.headImgUrl});
}
