/*
 * Handles four server replies for two separate QR code flows, binding and log-in. In each flow one
 * reply brings a link that is drawn as a code, and a later one brings the outcome. Binding keeps
 * its state in a flag together with the visibility of its area. Log-in keeps none of its own: the
 * picture control and the shared LoginSession tell whether a result is still awaited.
 */
#include "common/IniFile.h"
#include "common/exui/ExuiOperations.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "shell/QrCode.h"
#include "shell/WeChatReplies.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <QTimer>

// Replies of WeChat binding and log-in. The binding result and the WeChat log-in come unasked, after a phone
// has scanned a code: each is taken only while its code is up.

namespace {

constexpr uint32_t kBoundColour = 0xFF008000;
constexpr uint32_t kFailedColour = 0xFFFF0000;
constexpr int kBindingCloseDelayMs = 2000;

} // namespace

bool rg_ExuiQiDongChuangKou::QrLoginPending() const
{
    // The picture itself is the state, so emptying its image also ends the wait for a log-in.
    return LoginSession::loggedIn == 0
           && !GetAttribute_PictureBoxEx(loginQrPicture, PictureBoxEx::kImage).ToBin().IsEmpty();
}

bool rg_ExuiQiDongChuangKou::BindingPending() const
{
    // The flag stays set when the area is hidden before a result comes, so the visibility has to
    // be checked as well.
    return bindingQrShown && ControlGetVisual(wechatBindArea) != 0;
}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1000(const Text& reply)
{
    const QrLinkReply parsed = ParseQrLinkReply(reply);
    if (parsed.state != Text("1")) {
        return;
    }
    SetAttribute_PictureBoxEx(wechatBindQrPicture, PictureBoxEx::kImage, ExuiValue(QrCode::ToBitmap(parsed.url)));
    // After a failed binding the label still shows the failure text; a new code hides it again.
    ControlSetVisual(wechatBindQrLabel, 0);
    bindingQrShown = true;
}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1001(const Text& reply)
{
    if (!BindingPending()) {
        return;
    }
    const BindingResult parsed = ParseBindingResult(reply);
    if (parsed.state == Text("1")) {
        // Cleared before the delay starts: the area stays visible for those two seconds, and a
        // repeated result would otherwise pass BindingPending.
        bindingQrShown = false;
        SetAttribute_LabelEx(wechatBindQrLabel, LabelEx::kText, ExuiValue(Text("绑定成功")));
        SetAttribute_LabelEx(wechatBindQrLabel, LabelEx::kTextColor, ExuiValue(kBoundColour));
        ControlSetVisual(wechatBindQrLabel, 1);
        SetAttribute_PictureBoxEx(wechatBindQrPicture, PictureBoxEx::kImage, ExuiValue(ByteBuffer()));
        // The success stays readable for two seconds before the panel closes; the UI thread does not wait.
        QTimer::singleShot(kBindingCloseDelayMs, m_uiContext.get(), [this, parsed] {
            // Runs after the handler has returned, which is why the parsed result is captured by
            // copy.
            ControlSetVisual(wechatBindDimPanel, 0);
            ControlSetVisual(wechatBindArea, 0);
            ControlSetVisual(wechatInfoBox, 1);
            SetAttribute_LabelEx(wechatNicknameLabel, LabelEx::kText, ExuiValue(parsed.nickname));
            ShowProfilePicture(parsed.headImgUrl);
        });
        return;
    }
    // A failure leaves the area open, and further results are ignored until wx_1000 puts up a new
    // code. A state other than "1" or "0" changes nothing and the wait goes on.
    if (parsed.state == Text("0")) {
        bindingQrShown = false;
        SetAttribute_LabelEx(wechatBindQrLabel, LabelEx::kText, ExuiValue(Text("绑定失败，点击刷新")));
        SetAttribute_LabelEx(wechatBindQrLabel, LabelEx::kTextColor, ExuiValue(kFailedColour));
        ControlSetVisual(wechatBindQrLabel, 1);
        SetAttribute_PictureBoxEx(wechatBindQrPicture, PictureBoxEx::kImage, ExuiValue(ByteBuffer()));
    }
}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1002(const Text& reply)
{
    const QrLinkReply parsed = ParseQrLinkReply(reply);
    if (parsed.state != Text("1")) {
        return;
    }
    SetAttribute_PictureBoxEx(loginQrPicture, PictureBoxEx::kImage, ExuiValue(QrCode::ToBitmap(parsed.url)));
}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1003(const Text& reply)
{
    if (!QrLoginPending()) {
        return;
    }
    const WeChatLogon parsed = ParseWeChatLogon(reply);
    // The code stays up after a refused log-in, so a later reply can still succeed.
    if (parsed.state != Text("1")) {
        ShowPrompt(false, "微信登录错误，请重新尝试！或联系客服");
        return;
    }
    // From here QrLoginPending is false, so a second log-in reply stops at the check above.
    LoginSession::loggedIn = 1;
    IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "ClinicName", parsed.clinicName);
    LoginSession::account = parsed.account;
    LoginSession::password = parsed.password;
    LoginSession::openId = parsed.openId;
    ShowLoginDisplay(parsed.clinicName, parsed.nickname, parsed.headImgUrl);
    FillHomePage();
    PlayLoginTransition();
}
