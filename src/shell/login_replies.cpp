/*
 * Handles the replies to sign-up, code and log-in requests and shows their outcome in the prompt
 * box. Each handler parses its reply first; for sign-up and codes a separate outcome function
 * decides whether there is anything to show, and no outcome means the form stays as it is. Log-in
 * runs in two halves: SendLogon remembers the account and secret, and OnReply_logon later combines
 * them with the reply to fill LoginSession, the ini file and the home page.
 */
#include "common/IniFile.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/WindowAnimation.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/Requests.h"
#include "shell/AccountReplies.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of sign-up and log-in, and the prompt box of their forms.

namespace {

// No separator is added here, so the folder path has to end with one.
Text basicIni()
{
    return ProgramFolder::Path() + "config/basic.ini";
}

} // namespace

void rg_ExuiQiDongChuangKou::ShowPrompt(bool success, const Text& message)
{
    ControlSetVisual(promptBox, 1);
    ControlSetVisual(success ? static_cast<ExuiControl&>(promptOkIcon) : promptErrorIcon, 1);
    SetAttribute_LabelEx(promptText, LabelEx::kText, ExuiValue(message));
    // Centred across the screen and raised 100 pixels above the middle: on 1920 × 1080 the box
    // stands at 805, 320.
    ControlSetRect(promptBox, (screenWidth - 310) / 2, (screenHeight - 240) / 2 - 100, 310, 240);
}

void rg_ExuiQiDongChuangKou::ShowLoginDisplay(const Text& clinicName, const Text& nickname, const Text& headImgUrl)
{
    SetAttribute_LabelEx(homeClinicNameLabel, LabelEx::kText, ExuiValue(clinicName));
    SetAttribute_LabelEx(wechatNicknameLabel, LabelEx::kText, ExuiValue(nickname));
    ShowProfilePicture(headImgUrl);
}

void rg_ExuiQiDongChuangKou::ShowProfilePicture(const Text& headImgUrl)
{
    // The picture comes later from a worker; until then the previous one stays.
    avatarDownload.Start(headImgUrl, [this](const ByteBuffer& picture) {
        SetAttribute_PictureBoxEx(wechatAvatarPicture, PictureBoxEx::kImage, ExuiValue(picture));
    });
}

void rg_ExuiQiDongChuangKou::PlayLoginTransition()
{
    PlayWindowAnimationEx(mainFrame, 1000, -8, 34, 0, -300, 50, 1, 1, 0);
    PlayWindowAnimationEx(mainFrame, 1000, 8, 34, 0, -300, 50, 1, 1, 0);
    Request_outpatient_8001();
    Request_outpatient_8005();
}

void rg_ExuiQiDongChuangKou::SendLogon(const Text& method, const Text& account, const Text& secret)
{
    // The reply is judged against what left here, not against what the boxes hold when it arrives.
    pendingLogon = PendingLogon{account, secret};
    Request_logon(method, account, secret);
}

void rg_ExuiQiDongChuangKou::OnReply_register(const Text& reply)
{
    if (const auto prompt = RegisterOutcome(ParseAccountReply(reply))) {
        ShowPrompt(prompt->success, prompt->text);
    }
}

void rg_ExuiQiDongChuangKou::OnReply_register_code(const Text& reply)
{
    const AccountReply parsed = ParseAccountReply(reply);
    const auto prompt = RegisterCodeOutcome(parsed);
    if (!prompt) {
        return;
    }
    if (prompt->success) {
        SetAttribute_ButtonEx(signUpSendCodeButton, ButtonEx::kCaption, ExuiValue(Text("已发送")));
    }
    ShowPrompt(prompt->success, prompt->text);
}

// Success empties the password box and leaves the mode label alone; a failure keeps what was
// typed, sets the label and hides the code hint.
void rg_ExuiQiDongChuangKou::OnReply_logon_code(const Text& reply)
{
    const AccountReply parsed = ParseAccountReply(reply);
    const auto prompt = LogonCodeOutcome(parsed);
    if (!prompt) {
        return;
    }
    ShowPrompt(prompt->success, prompt->text);
    if (prompt->success) {
        SetAttribute_EditBoxEx(loginPasswordBox, EditBoxEx::kText, ExuiValue(Text()));
        return;
    }
    SetAttribute_LabelEx(loginModeLabel, LabelEx::kText, ExuiValue(Text("短信登录")));
    ControlSetVisual(loginCodeHint, 0);
}

// Only state "1" goes past the two checks; "2" means wrong account or password, and an empty or
// unknown state gets the general failure text.
void rg_ExuiQiDongChuangKou::OnReply_logon(const Text& reply)
{
    const LogonReply parsed = ParseLogonReply(reply);
    LoginSession::clinicId = parsed.clinicId;
    if (parsed.state == Text("2")) {
        LoginSession::loggedIn = 0;
        ShowPrompt(false, "账号密码错误，请重新输入");
        return;
    }
    if (parsed.state != Text("1")) {
        // Only a success logs in: an unknown outcome is a failure the user can try again.
        ShowPrompt(false, "登录失败，请稍后重新登录");
        return;
    }
    LoginSession::loggedIn = 1;
    // The password in the reply wins; when it is empty, the secret sent with the request is
    // encrypted and used instead. The result goes into LoginSession only.
    const Text credential = parsed.password.IsEmpty() ? EncryptWithPrivateKey(pendingLogon.secret) : parsed.password;
    const Text file = basicIni();
    IniFile::Write(file, "account", "ClinicID", LoginSession::clinicId);
    IniFile::Write(file, "account", "phone", pendingLogon.account);
    // No credential is kept in a file.
    IniFile::Write(file, "account", "password", Text());
    IniFile::Write(file, "account", "ClinicName", parsed.clinicName);
    // The session is filled before FillHomePage and before PlayLoginTransition sends the first
    // outpatient requests, so both run with the new account in place.
    LoginSession::account = pendingLogon.account;
    LoginSession::password = credential;
    LoginSession::openId = parsed.openId;
    ShowLoginDisplay(parsed.clinicName, parsed.nickname, parsed.headImgUrl);
    FillHomePage();
    PlayLoginTransition();
}
