/*
 * Registers controls of the home page, each under the Chinese name its text gives: the log-in and
 * sign-up fields with their hints, the notice, the right column, and the summary and revenue areas
 * with their buttons and chart. The names are plain strings, so the compiler notices neither a
 * typo nor a control paired with another's name.
 */
#include "shell/rg_ExuiQiDongChuangKou.h"

// The home page's controls beyond the panels the shell binds itself.
void rg_ExuiQiDongChuangKou::addHomePageMembers()
{
    AddMember(loginAccountHint, Text("标签EX_提示_登录账号"));
    AddMember(loginPasswordHint, Text("标签EX_提示_登录密码"));
    AddMember(loginButton, Text("按钮EX_登录账号"));
    AddMember(signUpLinkLabel, Text("标签EX_注册账号"));
    AddMember(signUpClinicNameBox, Text("编辑框EX_注册_机构名称"));
    AddMember(signUpClinicNameHint, Text("标签EX_提示_注册机构名称"));
    AddMember(signUpPhoneBox, Text("编辑框EX_注册_手机号"));
    AddMember(signUpPhoneHint, Text("标签EX_提示_注册手机号"));
    AddMember(signUpCodeBox, Text("编辑框EX_注册_短信验证码"));
    AddMember(signUpCodeHint, Text("标签EX_提示_注册验证码"));
    AddMember(signUpPasswordBox, Text("编辑框EX_注册_登录密码"));
    AddMember(signUpPasswordHint, Text("标签EX_提示_注册登录密码"));
    AddMember(signUpConfirmBox, Text("编辑框EX_注册_确认登录密码"));
    AddMember(signUpConfirmHint, Text("标签EX_提示_注册确认密码"));
    AddMember(signUpButton, Text("按钮EX_注册账号"));
    AddMember(homeBottomNotice, Text("标签EX_首页_底部简介"));
    // This prefix reads Ex where the rest of the list has EX. Bringing it into line would change
    // the name the button is registered under.
    AddMember(updateNotesButton, Text("按钮Ex_首页_查看更新记录"));
    AddMember(clinicInfoBox, Text("分组框EX_首页_基本信息框"));
    AddMember(wechatAccountBox, Text("分组框EX_首页_微信公众号"));
    AddMember(wechatBindStatusLabel, Text("标签EX_首页_微信绑定状态"));
    AddMember(customerServiceBox, Text("分组框EX_首页_企业微信"));
    AddMember(todaySummaryArea, Text("分组框EX_工作汇总区_今日数据"));
    AddMember(revenueArea, Text("分组框EX_工作汇总区_营业数据"));
    AddMember(revenueTodayButton, Text("按钮EX_首页_营业数据_今日"));
    AddMember(revenueYesterdayButton, Text("按钮EX_首页_营业数据_昨天"));
    AddMember(revenueWeekButton, Text("按钮EX_首页_营业数据_本周"));
    AddMember(revenueMonthButton, Text("按钮EX_首页_营业数据_本月"));
    AddMember(revenueYearButton, Text("按钮EX_首页_营业数据_本年"));
    AddMember(revenueChart, Text("柱状图EX_首页_营业数据"));
    AddMember(withdrawButton, Text("按钮EX_首页_提现"));
}
