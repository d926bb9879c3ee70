#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/WebBrowserEx.h"
#include "home/AvatarDownload.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

class ServerReply;

// Page 0: before log-in the account, QR and sign-up panels over the update notes; after it the day's tiles,
// the revenue chart, the clinic box and the WeChat areas.
class HomePage : public Page
{
public:
    explicit HomePage(PageHost& host);
    ~HomePage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void Build() override;
    void Layout(bool current) override;
    void Enter() override;

    // Lays the page out from the screen size; after a log-in also shows the dashboard and asks for its data.
    void FillHomePage();

    void OnReply_version(const ServerReply& reply);
    void OnReply_logon(const ServerReply& reply);
    void OnReply_register(const ServerReply& reply);
    void OnReply_register_code(const ServerReply& reply);
    void OnReply_logon_code(const ServerReply& reply);
    void OnReply_outpatient_wx_1000(const ServerReply& reply);
    void OnReply_outpatient_wx_1001(const ServerReply& reply);
    void OnReply_outpatient_wx_1002(const ServerReply& reply);
    void OnReply_outpatient_wx_1003(const ServerReply& reply);
    void OnReply_outpatient_100(const ServerReply& reply);
    void OnReply_outpatient_101(const ServerReply& reply);

    // Sends "logon" and keeps what it sent for the reply.
    void SendLogon(const Text& method, const Text& account, const Text& secret);
    // A QR log-in is pending while the QR panel shows its code and nobody is logged in; a binding result is
    // awaited while the binding panel is open with its code.
    bool QrLoginPending() const;
    bool BindingPending() const;

    // The log-in and sign-up forms.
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
    // The update notes and the bottom notice.
    Bound<WebBrowserEx> homeBrowser{this, "浏览框EX_首页_资讯"};
    Bound<ButtonEx> updateNotesButton{this, "按钮Ex_首页_查看更新记录"};
    Bound<LabelEx> homeBottomNotice{this, "标签EX_首页_底部简介"};
    // The dashboard: today's tiles, the revenue chart and its periods.
    Bound<GroupBoxEx> todaySummaryArea{this, "分组框EX_工作汇总区_今日数据"};
    Bound<AdvancedGridEx> homeVisitGrid{this, "高级表格Ex_首页_今日数据"};
    Bound<GroupBoxEx> revenueArea{this, "分组框EX_工作汇总区_营业数据"};
    Bound<ButtonEx> revenueTodayButton{this, "按钮EX_首页_营业数据_今日"};
    Bound<ButtonEx> revenueYesterdayButton{this, "按钮EX_首页_营业数据_昨天"};
    Bound<ButtonEx> revenueWeekButton{this, "按钮EX_首页_营业数据_本周"};
    Bound<ButtonEx> revenueMonthButton{this, "按钮EX_首页_营业数据_本月"};
    Bound<ButtonEx> revenueYearButton{this, "按钮EX_首页_营业数据_本年"};
    Bound<BarChartEx> revenueChart{this, "柱状图EX_首页_营业数据"};
    Bound<ButtonEx> withdrawButton{this, "按钮EX_首页_提现"};
    // The right column: clinic box, WeChat account and binding, customer service.
    Bound<GroupBoxEx> clinicInfoBox{this, "分组框EX_首页_基本信息框"};
    Bound<LabelEx> homeClinicNameLabel{this, "标签EX_首页_机构名称"};
    Bound<GroupBoxEx> wechatInfoBox{this, "分组框EX_首页_微信信息框"};
    Bound<PictureBoxEx> wechatAvatarPicture{this, "图片框EX_首页_微信头像"};
    Bound<LabelEx> wechatNicknameLabel{this, "标签EX_首页_微信昵称"};
    Bound<GroupBoxEx> wechatAccountBox{this, "分组框EX_首页_微信公众号"};
    Bound<LabelEx> wechatBindStatusLabel{this, "标签EX_首页_微信绑定状态"};
    Bound<GroupBoxEx> customerServiceBox{this, "分组框EX_首页_企业微信"};
    Bound<FilterPanelEx> wechatBindDimPanel{this, "滤镜EX_首页"};
    Bound<GroupBoxEx> wechatBindArea{this, "分组框EX_绑定微信区"};
    Bound<PictureBoxEx> wechatBindQrPicture{this, "图片框EX_首页_绑定微信二维码"};
    Bound<LabelEx> wechatBindQrLabel{this, "标签EX_首页_获取绑定微信二维码"};
    Bound<PictureBoxEx> wechatBindClosePicture{this, "图片框EX_首页_关闭绑定微信窗口"};

private:
    // Control actions.
    int32_t onLoginClicked(const ControlEventArgs& args);
    int32_t onLoginModeClicked(const ControlEventArgs& args);
    int32_t onSignUpLinkClicked(const ControlEventArgs& args);
    int32_t onAccountLoginSwitchClicked(const ControlEventArgs& args);
    int32_t onQrLoginSwitchClicked(const ControlEventArgs& args);
    int32_t onBackToLoginClicked(const ControlEventArgs& args);
    int32_t onSignUpSendCodeClicked(const ControlEventArgs& args);
    int32_t onSignUpClicked(const ControlEventArgs& args);
    int32_t onWithdrawClicked(const ControlEventArgs& args);
    int32_t onUpdateNotesClicked(const ControlEventArgs& args);
    int32_t onWechatBindStatusClicked(const ControlEventArgs& args);
    int32_t onWechatBindQrClicked(const ControlEventArgs& args);
    int32_t onWechatBindCloseClicked(const ControlEventArgs& args);
    void registerHintActions(ControlActionTable& actions);

    // The account part of the page after a log-in: clinic name, WeChat nickname and profile picture.
    void showLoginDisplay(const Text& clinicName, const Text& nickname, const Text& headImgUrl);
    void showProfilePicture(const Text& headImgUrl);
    void layoutDashboard();
    void buildTiles();
    void showLastLoginPanel();

    // What the last "logon" request sent: its reply logs in with these, whatever the boxes hold by then.
    struct PendingLogon
    {
        Text account;
        Text secret;
    };
    PendingLogon m_pendingLogon;
    // Set while a "logon" request waits for its reply.
    bool m_logonPending = false;
    // Set while the binding panel shows a code from "outpatient_wx_1000".
    bool m_bindingQrShown = false;
    // The WeChat profile pictures, fetched on a worker.
    AvatarDownload m_avatarDownload;
};
