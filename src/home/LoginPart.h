#pragma once

#include "common/Text.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"
#include "shell/api/PressGuard.h"

#include <cstdint>
#include <functional>

class PageHost;
class ReplyTable;
class ServerReply;

// The home page's log-in forms before anyone is logged in: the account panel (phone number with a password or
// an SMS code), the QR panel and the sign-up panel, one shown at a time over the update notes. It sends the
// log-in and sign-up requests, takes their replies and, once a log-in has succeeded and the session holds it,
// hands the page what the dashboard shows of the account; when the clinic ends the session it tells the page.
class LoginPart : public ControlSet
{
public:
    // What a successful log-in tells the dashboard: the clinic's name, the WeChat nickname and the address of
    // the WeChat profile picture.
    struct Account
    {
        Text clinicName;
        Text nickname;
        Text headImgUrl;
    };
    using LoggedIn = std::function<void(const Account& account)>;
    using LoggedOut = std::function<void()>;

    LoginPart(PageHost& host, LoggedIn loggedIn, LoggedOut loggedOut);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);
    // The password box hides what is typed; the panel shown is the log-in method chosen last.
    void Build();
    // The three panels share one place, centred on a screen `width` by `height`.
    void Layout(int32_t width, int32_t height);
    void HidePanels();
    // The log-in form as the start shows it, to log in again: the panel of the method chosen last, in password
    // mode with the password box empty under its hint; the account stays in its box.
    void ShowLoginForm();

    void OnReply_version(const ServerReply& reply);
    void OnReply_logon(const ServerReply& reply);
    void OnReply_register(const ServerReply& reply);
    void OnReply_register_code(const ServerReply& reply);
    void OnReply_logon_code(const ServerReply& reply);
    void OnReply_outpatient_wx_1002(const ServerReply& reply);
    void OnReply_outpatient_wx_1003(const ServerReply& reply);

    // Sends "logon" and keeps what it sent for the reply.
    void SendLogon(const Text& method, const Text& account, const Text& secret);
    // A QR log-in is pending while the QR panel shows its code and nobody is logged in.
    bool QrLoginPending() const;

    Bound<GroupBoxEx> accountLoginPanel{this, "分组框EX_登录区域_账号"};
    Bound<EditBoxEx> loginAccountBox{this, "编辑框EX_登录账号"};
    Bound<LabelEx> loginAccountHint{this, "标签EX_提示_登录账号"};
    Bound<EditBoxEx> loginPasswordBox{this, "编辑框EX_登录密码"};
    Bound<LabelEx> loginPasswordHint{this, "标签EX_提示_登录密码"};
    Bound<LabelEx> loginCodeHint{this, "标签EX_首页_提示密码类型"};
    Bound<LabelEx> loginModeLabel{this, "标签EX_忘记密码"};
    Bound<ButtonEx> loginButton{this, "按钮EX_登录账号"};
    Bound<LabelEx> signUpLinkLabel{this, "标签EX_注册账号"};
    Bound<PictureBoxEx> qrLoginSwitchPicture{this, "图片框EX_首页_选择二维码登录"};
    Bound<GroupBoxEx> qrLoginPanel{this, "分组框EX_登录区域_扫码"};
    Bound<PictureBoxEx> loginQrPicture{this, "图片框EX_首页_二维码登录"};
    Bound<PictureBoxEx> accountLoginSwitchPicture{this, "图片框EX_首页_选择账号登录"};
    Bound<GroupBoxEx> registrationPanel{this, "分组框EX_注册区域_注册"};
    Bound<EditBoxEx> signUpClinicNameBox{this, "编辑框EX_注册_机构名称"};
    Bound<LabelEx> signUpClinicNameHint{this, "标签EX_提示_注册机构名称"};
    Bound<EditBoxEx> signUpPhoneBox{this, "编辑框EX_注册_手机号"};
    Bound<LabelEx> signUpPhoneHint{this, "标签EX_提示_注册手机号"};
    Bound<EditBoxEx> signUpCodeBox{this, "编辑框EX_注册_短信验证码"};
    Bound<LabelEx> signUpCodeHint{this, "标签EX_提示_注册验证码"};
    Bound<ButtonEx> signUpSendCodeButton{this, "按钮EX_发送注册短信"};
    Bound<EditBoxEx> signUpPasswordBox{this, "编辑框EX_注册_登录密码"};
    Bound<LabelEx> signUpPasswordHint{this, "标签EX_提示_注册登录密码"};
    Bound<EditBoxEx> signUpConfirmBox{this, "编辑框EX_注册_确认登录密码"};
    Bound<LabelEx> signUpConfirmHint{this, "标签EX_提示_注册确认密码"};
    Bound<ButtonEx> signUpButton{this, "按钮EX_注册账号"};
    Bound<PictureBoxEx> backToLoginPicture{this, "图片框EX_返回登录"};
    Bound<LabelEx> productNameLabel{this, "标签EX_软件名称_账号"};
    Bound<LabelEx> clientVersionLabel{this, "标签EX_软件版本号"};

private:
    int32_t onLoginClicked(const ControlEventArgs& args);
    int32_t onLoginModeClicked(const ControlEventArgs& args);
    int32_t onSignUpLinkClicked(const ControlEventArgs& args);
    int32_t onAccountLoginSwitchClicked(const ControlEventArgs& args);
    int32_t onQrLoginSwitchClicked(const ControlEventArgs& args);
    int32_t onBackToLoginClicked(const ControlEventArgs& args);
    int32_t onSignUpSendCodeClicked(const ControlEventArgs& args);
    int32_t onSignUpClicked(const ControlEventArgs& args);
    void registerHintActions(ControlActionTable& actions);
    void showLastLoginPanel();
    // After a sign-up whose result is unknown: the log-in form, where logging in with the new account tells.
    void showLoginForNewAccount();

    PageHost& m_host;
    LoggedIn m_loggedIn;
    LoggedOut m_loggedOut;
    // What the last "logon" request sent: its reply logs in with these, whatever the boxes hold by then.
    struct PendingLogon
    {
        Text account;
        Text secret;
    };
    PendingLogon m_pendingLogon;
    // Set while a "logon" request waits for its reply.
    bool m_logonPending = false;
    // A sign-up sent and not yet answered, or taken while the form still shows it: no press registers again until
    // the form is changed.
    PressGuard m_signUp;
};
