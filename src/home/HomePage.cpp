#include "home/HomePage.h"

#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/exui/QrCode.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/replies/RevenueChart.h"
#include "core/replies/TodayFigures.h"
#include "core/replies/WeChatReplies.h"
#include "shell/api/ListRequest.h"
#include "shell/api/PageHost.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBindBlue = 0xFF0088FF;
constexpr uint32_t kBoundColour = 0xFF008000;
constexpr uint32_t kFailedColour = 0xFFFF0000;
constexpr uint32_t kRevenueColour = 0xFF00C050;
constexpr uint32_t kSecondSeriesColour = 0xFFE03131;
constexpr int32_t kTileRowHeight = 100;
constexpr int kBindingCloseDelayMs = 2000;
const char* const kAxisPattern = "%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元";

const std::array<std::array<const char*, 5>, 2> kTileCaptions = {{
    {"待接诊", "待收费", "待发药", "门诊量", "库存预警"},
    {"已接诊", "已收费", "已发药", "处方量", "欠费金额"},
}};

// The revenue area ends 15 pixels above the foot of the page (the dashboard's boxes keep that margin all round),
// so that the chart and its axis are drawn whole on every screen; the chart keeps its margins inside it.
void fitRevenueAreaToPage(ExuiControl& area, ExuiControl& chart, int32_t pageHeight)
{
    constexpr int32_t kAreaTop = 325;
    constexpr int32_t kBottomMargin = 15;
    constexpr int32_t kChartTop = 50;
    constexpr int32_t kChartBottomMargin = 20;
    const int32_t height = std::max<int32_t>(pageHeight - kAreaTop - kBottomMargin, 200);
    area.SetHeight(height);
    chart.SetHeight(height - kChartTop - kChartBottomMargin);
}

// The customer-service box beside it ends with it, its picture and caption (whose foot is 254 pixels down) whole
// however low the page.
void fitServiceBoxToPage(ExuiControl& box, const ExuiControl& revenueArea)
{
    constexpr int32_t kLeastHeight = 264;
    box.SetHeight(std::max(revenueArea.GetTop() + revenueArea.GetHeight() - box.GetTop(), kLeastHeight));
}

uint32_t tileColour(int32_t column)
{
    return column == 4 ? kRed : kBlack;
}

} // namespace

HomePage::HomePage(PageHost& host)
    : Page(host, 0)
    , login(
          host,
          [this](const LoginPart::Account& account) {
              showLoginDisplay(account);
              FillHomePage();
              this->host().PlayLoginTransition();
          },
          [this] { showLoggedOut(); })
{
    AddPart(login);
    // Across the band of each area's title, clear of its tiles, its chart and its buttons.
    m_todayList.TellOutOfDateOver(todaySummaryArea, Text(), Notification::Placement::Top);
    m_revenueList.TellOutOfDateOver(revenueArea, Text(), Notification::Placement::Top);
    // The chart shows the period asked last, or nothing: the bars of another period go as one is asked.
    m_revenueList.ShowsOnePick(revenueChart, [this] { revenueChart.SetBars(Text(), {{}}); });
}

HomePage::~HomePage() = default;

// --- registration -----------------------------------------------------------------------------------------------

void HomePage::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    login.RegisterActions(actions);
    actions.Add(Kind::ButtonClicked, withdrawButton, this, &HomePage::onWithdrawClicked);
    actions.Add(Kind::ButtonClicked, updateNotesButton, this, &HomePage::onUpdateNotesClicked);
    actions.Add(Kind::LabelClicked, wechatBindStatusLabel, this, &HomePage::onWechatBindStatusClicked);
    actions.Add(Kind::LabelClicked, wechatBindQrLabel, this, &HomePage::onWechatBindQrClicked);
    actions.Add(Kind::PictureBoxClicked, wechatBindClosePicture, this, &HomePage::onWechatBindCloseClicked);

    // The chart's periods, by the name the server knows them by.
    const std::array<std::pair<ButtonEx*, const char*>, 5> periods = {{
        {&revenueTodayButton, "今日"},
        {&revenueYesterdayButton, "昨日"},
        {&revenueWeekButton, "周"},
        {&revenueMonthButton, "月"},
        {&revenueYearButton, "年"},
    }};
    for (const auto& [button, period] : periods) {
        actions.Add(Kind::ButtonClicked, *button, [this, period = Text(period)](const ControlEventArgs&) {
            askRevenue(period);
            return 0;
        });
    }
}

void HomePage::RegisterReplies(ReplyTable& replies)
{
    login.RegisterReplies(replies);
    replies.Add("outpatient_wx_1000", this, &HomePage::OnReply_outpatient_wx_1000);
    replies.Add("outpatient_wx_1001", this, &HomePage::OnReply_outpatient_wx_1001);
    replies.Add("outpatient_100", this, &HomePage::OnReply_outpatient_100);
    replies.Add("outpatient_101", this, &HomePage::OnReply_outpatient_101);
}

void HomePage::Build()
{
    Load_WebBrowserEx(homeBrowser, host().NotesPageAddress(), Text());
    login.Build();
}

void HomePage::Layout(bool current)
{
    if (current) {
        FillHomePage();
    }
}

// The page's own builder asks for today's figures once someone is logged in, which the navigation bar
// requires; asking again here would only send the same two requests twice.
void HomePage::Enter()
{
    FillHomePage();
    Load_WebBrowserEx(homeBrowser, host().NotesPageAddress(), Text());
}

// --- the page's layout ------------------------------------------------------------------------------------------

// Every size follows the screen, not the window.
void HomePage::FillHomePage()
{
    const int32_t w = host().ScreenWidth();
    const int32_t h = host().ScreenHeight();

    host().SetNavigationVisible(false);
    homeBottomNotice.SetVisual(true);

    homeBottomNotice.SetRect((w - 800) / 2, h - 220, 800, 100);
    login.Layout(w, h);
    homeBrowser.SetRect(0, 0, w, 45);
    layoutDashboard();
    buildTiles();
    updateNotesButton.SetRect((w - 200) / 2, 5, 200, 35);

    if (LoginSession::loggedIn != 1) {
        return;
    }
    host().SetNavigationVisible(true);
    homeBottomNotice.SetVisual(false);
    login.HidePanels();
    for (ExuiControl* control : std::initializer_list<ExuiControl*>{
             &clinicInfoBox, &wechatAccountBox, &customerServiceBox, &todaySummaryArea, &revenueArea}) {
        control->SetVisual(true);
    }
    homeBrowser.SetVisual(false);
    if (LoginSession::openId.IsEmpty()) {
        wechatBindQrPicture.SetVisual(true);
        wechatInfoBox.SetVisual(false);
        wechatBindStatusLabel.SetVisual(true);
        wechatBindStatusLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("点击绑定微信")));
        wechatBindStatusLabel.SetAttribute(LabelEx::kTextColor, ExuiValue(kBindBlue));
    } else {
        wechatBindQrPicture.SetVisual(false);
        wechatBindStatusLabel.SetVisual(false);
        wechatInfoBox.SetVisual(true);
    }
    m_todayList.Ask([] { Request_outpatient_100(); });
    askRevenue(Text("今日"));
}

void HomePage::askRevenue(const Text& period)
{
    m_revenueList.AskFor(period, [period] { Request_outpatient_101(period); });
}

void HomePage::layoutDashboard()
{
    const int32_t w = host().ScreenWidth();
    clinicInfoBox.SetTop(10);
    clinicInfoBox.SetLeft(w - clinicInfoBox.GetWidth() - 15);
    wechatAccountBox.SetTop(210);
    wechatAccountBox.SetLeft(w - wechatAccountBox.GetWidth() - 15);
    customerServiceBox.SetTop(330);
    customerServiceBox.SetLeft(w - customerServiceBox.GetWidth() - 15);
    const int32_t areaWidth = w - clinicInfoBox.GetWidth() - 45;
    todaySummaryArea.SetTop(10);
    todaySummaryArea.SetLeft(15);
    todaySummaryArea.SetWidth(areaWidth);
    revenueArea.SetTop(325);
    revenueArea.SetLeft(15);
    revenueArea.SetWidth(areaWidth);
    revenueYearButton.SetLeft(revenueArea.GetWidth() - 85);
    revenueMonthButton.SetLeft(revenueYearButton.GetLeft() - 69);
    revenueWeekButton.SetLeft(revenueMonthButton.GetLeft() - 69);
    revenueYesterdayButton.SetLeft(revenueWeekButton.GetLeft() - 69);
    revenueTodayButton.SetLeft(revenueYesterdayButton.GetLeft() - 69);
    revenueChart.SetWidth(revenueArea.GetWidth() - 30);
    fitRevenueAreaToPage(revenueArea, revenueChart, host().PageHeight());
    fitServiceBoxToPage(customerServiceBox, revenueArea);
    homeVisitGrid.SetLeft(10);
    homeVisitGrid.SetWidth(todaySummaryArea.GetWidth() - 20);
}

// The tiles: ten cells of a button face, a caption and a value.
void HomePage::buildTiles()
{
    const int32_t u = homeVisitGrid.GetWidth() / 5 - 2;
    const int32_t c2 = (2 * (u - 10)) / 3;
    const int32_t c1 = (u - 10) / 3;
    homeVisitGrid.LockUpdate();
    homeVisitGrid.DeleteColumn(-1, 0);
    homeVisitGrid.DeleteItem(-1, 0);
    for (int32_t column = 0; column < 5; ++column) {
        homeVisitGrid.InsertColumn(-1, 1, 100);
        ControlInsertElement(homeVisitGrid, column, -1, 3);
        ControlSetElementAttribute_Button(
            homeVisitGrid, column, 0, 10, 10, u - 20, 80, host().ElementSkin(510), ByteBuffer());
        ControlSetElementAttribute_Text(homeVisitGrid, column, 1, 30, 20, c2, 60, fontYaHei18, 1);
        ControlSetElementAttribute_Text(homeVisitGrid, column, 2, c2, 20, c1, 60, fontYaHei18, 4);
        homeVisitGrid.SetColumnAttribute(column, u);
    }
    homeVisitGrid.UnlockUpdate();
    for (size_t row = 0; row < kTileCaptions.size(); ++row) {
        const int32_t index = homeVisitGrid.InsertItem(-1, 1, 0, kTileRowHeight);
        homeVisitGrid.SetItemHeight(index, kTileRowHeight);
        for (int32_t column = 0; column < 5; ++column) {
            const uint32_t colour = tileColour(column);
            ControlSetElementData_Button(homeVisitGrid, kCellElement, index, column, 0, 0, 0, 0, Text(), colour);
            ControlSetElementData_Text(homeVisitGrid,
                                       kCellElement,
                                       index,
                                       column,
                                       1,
                                       0,
                                       0,
                                       0,
                                       Text(kTileCaptions[row][static_cast<size_t>(column)]),
                                       colour);
            ControlSetElementData_Text(homeVisitGrid, kCellElement, index, column, 2, 0, 0, 0, Text("0"), colour);
        }
    }
}

// --- the dashboard's buttons and the WeChat binding --------------------------------------------------------------

int32_t HomePage::onWithdrawClicked(const ControlEventArgs& /*args*/)
{
    MessageBox::Show("提现系统", "提现功能暂时为开放！", "确认");
    return 0;
}

int32_t HomePage::onUpdateNotesClicked(const ControlEventArgs& /*args*/)
{
    const int32_t w = host().ScreenWidth();
    if (updateNotesButton.GetAttribute(ButtonEx::kCaption).ToText() == Text("查看更新记录")) {
        updateNotesButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("收缩更新记录")));
        homeBrowser.SetRect(0, 0, w, host().ScreenHeight() - 100);
        login.accountLoginPanel.SetVisual(false);
    } else {
        updateNotesButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("查看更新记录")));
        homeBrowser.SetRect(0, 0, w, 45);
        login.accountLoginPanel.SetVisual(true);
    }
    login.qrLoginPanel.SetVisual(false);
    login.registrationPanel.SetVisual(false);
    return 0;
}

int32_t HomePage::onWechatBindStatusClicked(const ControlEventArgs& /*args*/)
{
    if (wechatBindStatusLabel.GetAttribute(LabelEx::kText).ToText() != Text("点击绑定微信")) {
        return 0;
    }
    const int32_t w = host().ScreenWidth();
    const int32_t h = host().ScreenHeight();
    wechatBindArea.SetRect((w - 510) / 2, (h - 300) / 2, 510, 300);
    wechatBindDimPanel.SetRect(0, 0, w, h);
    wechatBindDimPanel.SetVisual(true);
    wechatBindArea.SetVisual(true);
    wechatBindQrLabel.SetVisual(true);
    return 0;
}

int32_t HomePage::onWechatBindQrClicked(const ControlEventArgs& /*args*/)
{
    Request_outpatient_wx_1000();
    return 0;
}

int32_t HomePage::onWechatBindCloseClicked(const ControlEventArgs& /*args*/)
{
    wechatBindDimPanel.SetVisual(false);
    wechatBindArea.SetVisual(false);
    return 0;
}

void HomePage::showLoginDisplay(const LoginPart::Account& account)
{
    homeClinicNameLabel.SetAttribute(LabelEx::kText, ExuiValue(account.clinicName));
    wechatNicknameLabel.SetAttribute(LabelEx::kText, ExuiValue(account.nickname));
    showProfilePicture(account.headImgUrl);
}

void HomePage::showLoggedOut()
{
    host().ShowHomePage();
    // The dashboard and the binding panel go as they were before log-in; the update notes come back.
    for (ExuiControl* control : std::initializer_list<ExuiControl*>{&clinicInfoBox,
                                                                    &wechatAccountBox,
                                                                    &customerServiceBox,
                                                                    &todaySummaryArea,
                                                                    &revenueArea,
                                                                    &wechatBindDimPanel,
                                                                    &wechatBindArea}) {
        control->SetVisual(false);
    }
    m_bindingQrShown = false;
    homeBrowser.SetVisual(true);
    login.ShowLoginForm();
    // Logged out, the page's builder hides the navigation and shows the bottom notice, as at start.
    FillHomePage();
}

void HomePage::showProfilePicture(const Text& headImgUrl)
{
    // The picture comes later from a worker; until then the previous one stays.
    m_avatarDownload.Start(headImgUrl, [this](const ByteBuffer& picture) {
        wechatAvatarPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(picture));
    });
}

// --- replies: the WeChat binding ---------------------------------------------------------------------------------
// The binding result comes unasked, after a phone has scanned the code: it is taken only while the code is up.

bool HomePage::BindingPending() const
{
    return m_bindingQrShown && wechatBindArea.GetVisual();
}

void HomePage::OnReply_outpatient_wx_1000(const ServerReply& reply)
{
    const QrLinkReply parsed = ParseQrLinkReply(reply);
    if (parsed.state != Text("1")) {
        return;
    }
    wechatBindQrPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(QrCode::ToBitmap(parsed.url)));
    wechatBindQrLabel.SetVisual(false);
    m_bindingQrShown = true;
}

void HomePage::OnReply_outpatient_wx_1001(const ServerReply& reply)
{
    if (!BindingPending()) {
        return;
    }
    const BindingResult parsed = ParseBindingResult(reply);
    if (parsed.state == Text("1")) {
        m_bindingQrShown = false;
        wechatBindQrLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("绑定成功")));
        wechatBindQrLabel.SetAttribute(LabelEx::kTextColor, ExuiValue(kBoundColour));
        wechatBindQrLabel.SetVisual(true);
        wechatBindQrPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(ByteBuffer()));
        // The success stays readable for two seconds before the panel closes; the UI thread does not wait.
        host().PostToUiAfter(kBindingCloseDelayMs, [this, parsed] {
            wechatBindDimPanel.SetVisual(false);
            wechatBindArea.SetVisual(false);
            wechatInfoBox.SetVisual(true);
            wechatNicknameLabel.SetAttribute(LabelEx::kText, ExuiValue(parsed.nickname));
            showProfilePicture(parsed.headImgUrl);
        });
        return;
    }
    if (parsed.state == Text("0")) {
        m_bindingQrShown = false;
        wechatBindQrLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("绑定失败，点击刷新")));
        wechatBindQrLabel.SetAttribute(LabelEx::kTextColor, ExuiValue(kFailedColour));
        wechatBindQrLabel.SetVisual(true);
        wechatBindQrPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(ByteBuffer()));
    }
}

// --- replies: the dashboard --------------------------------------------------------------------------------------

// Only the answer to the figures asked last fills the tiles; one to an earlier ask, with a newer one waiting, leaves
// them to the newer.
void HomePage::OnReply_outpatient_100(const ServerReply& reply)
{
    if (!m_todayList.Answers(reply)) {
        return;
    }
    if (const std::optional<TodayFigures> figures = ParseTodayFigures(reply)) {
        for (int32_t row = 0; row < 2; ++row) {
            for (int32_t column = 0; column < 5; ++column) {
                ControlSetElementData_Text(homeVisitGrid,
                                           kCellElement,
                                           row,
                                           column,
                                           2,
                                           0,
                                           0,
                                           0,
                                           figures->values[static_cast<size_t>(row)][static_cast<size_t>(column)],
                                           tileColour(column));
            }
        }
    }
    m_todayList.Done(reply);
}

// A period's revenue is drawn only while it is the period asked last: a person who clicked 本年 after 今日 never sees
// the day's bars come in under the year.
void HomePage::OnReply_outpatient_101(const ServerReply& reply)
{
    if (!m_revenueList.Answers(reply)) {
        return;
    }
    if (const std::optional<RevenueChart> chart = ParseRevenueChart(reply)) {
        revenueChart.SetAttribute(BarChartEx::kAxisPattern, ExuiValue(kAxisPattern));
        revenueChart.SetAttribute(BarChartEx::kAxisMaximum, ExuiValue(chart->axisMaximum));
        SetGraphAttr_BarChartEx(revenueChart, 0, 0, kRevenueColour);
        SetGraphAttr_BarChartEx(revenueChart, 1, 0, kSecondSeriesColour);
        // The labels and every bar in one pass, whatever the number of buckets: the second series stays empty (0)
        // beside every bar.
        revenueChart.SetBars(chart->labels, {chart->bars});
    }
    m_revenueList.Done(reply);
}
