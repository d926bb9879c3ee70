#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/WebBrowserEx.h"
#include "home/AvatarDownload.h"
#include "home/LoginPart.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/ListRequest.h"
#include "shell/api/Page.h"
#include "shell/api/PageHost.h"

class ServerReply;

// Page 0: before log-in the log-in forms (their own part) over the update notes; after it the day's tiles, the
// revenue chart, the clinic box and the WeChat areas.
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

    void OnReply_outpatient_wx_1000(const ServerReply& reply);
    void OnReply_outpatient_wx_1001(const ServerReply& reply);
    void OnReply_outpatient_100(const ServerReply& reply);
    void OnReply_outpatient_101(const ServerReply& reply);

    // A binding result is awaited while the binding panel is open with its code.
    bool BindingPending() const;

    // The log-in and sign-up forms.
    LoginPart login;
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
    int32_t onWithdrawClicked(const ControlEventArgs& args);
    int32_t onUpdateNotesClicked(const ControlEventArgs& args);
    int32_t onWechatBindStatusClicked(const ControlEventArgs& args);
    int32_t onWechatBindQrClicked(const ControlEventArgs& args);
    int32_t onWechatBindCloseClicked(const ControlEventArgs& args);

    // The account part of the page after a log-in: clinic name, WeChat nickname and profile picture.
    void showLoginDisplay(const LoginPart::Account& account);
    // After the clinic has logged the desk out: the page's face before log-in, the log-in form in front.
    void showLoggedOut();
    void showProfilePicture(const Text& headImgUrl);
    void layoutDashboard();
    void buildTiles();
    // The revenue of `period` (今日, 昨日, 周, 月, 年), asked of the clinic: only the answer to the period asked last
    // is drawn.
    void askRevenue(const Text& period);
    // A list of the dashboard asked again and not answered either: the area that shows it says so.

    // Set while the binding panel shows a code from "outpatient_wx_1000".
    bool m_bindingQrShown = false;
    // The WeChat profile pictures, fetched on a worker.
    AvatarDownload m_avatarDownload;
    // Today's visits for the tiles and the revenue for the chart.
    ListRequest m_todayList{host(), "outpatient_100"};
    ListRequest m_revenueList{host(), "outpatient_101"};
};
