#include "home/HomePage.h"

#include "common/IniFile.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/exui/QrCode.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/replies/AccountReplies.h"
#include "core/replies/RevenueChart.h"
#include "core/replies/TodayFigures.h"
#include "core/replies/VersionReply.h"
#include "core/replies/WeChatReplies.h"
#include "home/LoginFormChecks.h"
#include "shell/api/PageHost.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace {

constexpr int32_t kNoticeMs = 1500;
constexpr int32_t kLoginPanelKind = 1;
constexpr int32_t kSignUpPanelKind = 0;
constexpr int32_t kEnterKey = 0x0D;

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBindBlue = 0xFF0088FF;
constexpr uint32_t kBoundColour = 0xFF008000;
constexpr uint32_t kFailedColour = 0xFFFF0000;
constexpr uint32_t kRevenueColour = 0xFF00C050;
constexpr uint32_t kSecondSeriesColour = 0xFFE03131;
constexpr int32_t kTileRowHeight = 100;
constexpr int kBindingCloseDelayMs = 2000;
constexpr int32_t kEditBoxStyle = 10;
const char* const kAxisPattern = "%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元";

const std::array<std::array<const char*, 5>, 2> kTileCaptions = {{
    {"待接诊", "待收费", "待发药", "门诊量", "库存预警"},
    {"已接诊", "已收费", "已发药", "处方量", "欠费金额"},
}};

// The revenue area ends 15 pixels above the foot of the page (the screen less the 80-pixel navigation bar),
// so that the chart and its axis are drawn whole on every screen; the chart keeps its margins inside it.
void fitRevenueAreaToPage(ExuiControl& area, ExuiControl& chart, int32_t screenHeight)
{
    constexpr int32_t kPageTop = 80;
    constexpr int32_t kAreaTop = 325;
    constexpr int32_t kBottomMargin = 15;
    constexpr int32_t kChartTop = 50;
    constexpr int32_t kChartBottomMargin = 20;
    const int32_t height = std::max<int32_t>(screenHeight - kPageTop - kAreaTop - kBottomMargin, 200);
    area.SetHeight(height);
    chart.SetHeight(height - kChartTop - kChartBottomMargin);
}

uint32_t tileColour(int32_t column)
{
    return column == 4 ? kRed : kBlack;
}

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

HomePage::HomePage(PageHost& host)
    : Page(host, 0)
{}

HomePage::~HomePage() = default;

// --- registration -----------------------------------------------------------------------------------------------

void HomePage::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::ButtonClicked, loginButton, this, &HomePage::onLoginClicked);
    // Enter in the form's last box (the password, or the SMS code) logs in as the button does.
    actions.Add(Kind::EditBoxKeyDown, loginPasswordBox, [this](const ControlEventArgs& args) {
        return args.values[2] == kEnterKey ? onLoginClicked(args) : 0;
    });
    actions.Add(Kind::LabelClicked, loginModeLabel, this, &HomePage::onLoginModeClicked);
    actions.Add(Kind::LabelClicked, signUpLinkLabel, this, &HomePage::onSignUpLinkClicked);
    actions.Add(Kind::PictureBoxClicked, accountLoginSwitchPicture, this, &HomePage::onAccountLoginSwitchClicked);
    actions.Add(Kind::PictureBoxClicked, qrLoginSwitchPicture, this, &HomePage::onQrLoginSwitchClicked);
    actions.Add(Kind::PictureBoxClicked, backToLoginPicture, this, &HomePage::onBackToLoginClicked);
    actions.Add(Kind::ButtonClicked, signUpSendCodeButton, this, &HomePage::onSignUpSendCodeClicked);
    actions.Add(Kind::ButtonClicked, signUpButton, this, &HomePage::onSignUpClicked);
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
        actions.Add(Kind::ButtonClicked, *button, [period = Text(period)](const ControlEventArgs&) {
            Request_outpatient_101(period);
            return 0;
        });
    }
    registerHintActions(actions);
}

void HomePage::RegisterReplies(ReplyTable& replies)
{
    replies.Add("version", this, &HomePage::OnReply_version);
    replies.Add("logon", this, &HomePage::OnReply_logon);
    replies.Add("register", this, &HomePage::OnReply_register);
    replies.Add("register_code", this, &HomePage::OnReply_register_code);
    replies.Add("logon_code", this, &HomePage::OnReply_logon_code);
    replies.Add("outpatient_wx_1000", this, &HomePage::OnReply_outpatient_wx_1000);
    replies.Add("outpatient_wx_1001", this, &HomePage::OnReply_outpatient_wx_1001);
    replies.Add("outpatient_wx_1002", this, &HomePage::OnReply_outpatient_wx_1002);
    replies.Add("outpatient_wx_1003", this, &HomePage::OnReply_outpatient_wx_1003);
    replies.Add("outpatient_100", this, &HomePage::OnReply_outpatient_100);
    replies.Add("outpatient_101", this, &HomePage::OnReply_outpatient_101);
}

void HomePage::Build()
{
    Load_WebBrowserEx(homeBrowser, host().NotesPageAddress(), Text());
    loginPasswordBox.SetAttribute(kEditBoxStyle, 2);
    showLastLoginPanel();
    registrationPanel.SetVisual(false);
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

void HomePage::showLastLoginPanel()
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

// --- the page's layout ------------------------------------------------------------------------------------------

// Every size follows the screen, not the window.
void HomePage::FillHomePage()
{
    const int32_t w = host().ScreenWidth();
    const int32_t h = host().ScreenHeight();

    host().SetNavigationVisible(false);
    homeBottomNotice.SetVisual(true);

    homeBottomNotice.SetRect((w - 800) / 2, h - 220, 800, 100);
    const int32_t panelTop = h / 5 + ((4 * h) / 5 - 450) / 3 - 30;
    for (GroupBoxEx* panel : {&accountLoginPanel, &qrLoginPanel, &registrationPanel}) {
        panel->SetRect((w - 400) / 2, panelTop, 400, 450);
    }
    homeBrowser.SetRect(0, 0, w, 45);
    layoutDashboard();
    buildTiles();
    updateNotesButton.SetRect((w - 200) / 2, 5, 200, 35);

    if (LoginSession::loggedIn != 1) {
        return;
    }
    host().SetNavigationVisible(true);
    for (ExuiControl* control : std::initializer_list<ExuiControl*>{
             &homeBottomNotice, &accountLoginPanel, &qrLoginPanel, &registrationPanel}) {
        control->SetVisual(false);
    }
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
    Request_outpatient_100();
    Request_outpatient_101("今日");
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
    fitRevenueAreaToPage(revenueArea, revenueChart, host().ScreenHeight());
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

// --- the log-in and sign-up forms -------------------------------------------------------------------------------

int32_t HomePage::onLoginClicked(const ControlEventArgs& /*args*/)
{
    const Text account = boxText(loginAccountBox);
    const Text secret = boxText(loginPasswordBox);
    if (const auto refusal = CheckLoginForm(account, secret)) {
        refuse(refusal->box == LoginBox::Account ? loginAccountBox : loginPasswordBox, refusal->text, kLoginPanelKind);
        return 0;
    }
    SendLogon(LoginMethod(loginCodeHint.GetVisual()), account, secret);
    return 0;
}

int32_t HomePage::onLoginModeClicked(const ControlEventArgs& /*args*/)
{
    const Text mode = loginModeLabel.GetAttribute(LabelEx::kText).ToText();
    if (mode == Text("短信登录")) {
        const Text account = boxText(loginAccountBox);
        if (!IsMobileNumber(account)) {
            host().ShowPrompt(false, "手机号格式错误，请重新输入！");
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

int32_t HomePage::onSignUpLinkClicked(const ControlEventArgs& /*args*/)
{
    accountLoginPanel.SetVisual(false);
    qrLoginPanel.SetVisual(false);
    registrationPanel.SetVisual(true);
    return 0;
}

// The two log-in panels switch into each other by the picture in their corner; the choice is the panel shown at
// the next start. A failed write of the choice does not stop the switch.
int32_t HomePage::onAccountLoginSwitchClicked(const ControlEventArgs& /*args*/)
{
    writeAccountKey("登录方式", Text("1"));
    accountLoginPanel.SetVisual(true);
    qrLoginPanel.SetVisual(false);
    return 0;
}

int32_t HomePage::onQrLoginSwitchClicked(const ControlEventArgs& /*args*/)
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
int32_t HomePage::onBackToLoginClicked(const ControlEventArgs& /*args*/)
{
    registrationPanel.SetVisual(false);
    accountLoginPanel.SetVisual(true);
    qrLoginPanel.SetVisual(false);
    return 0;
}

int32_t HomePage::onSignUpSendCodeClicked(const ControlEventArgs& /*args*/)
{
    const Text phone = boxText(signUpPhoneBox);
    if (const auto refusal = CheckSignUpPhone(phone)) {
        refuse(signUpPhoneBox, refusal->text, kSignUpPanelKind);
        return 0;
    }
    Request_register_code(phone);
    return 0;
}

int32_t HomePage::onSignUpClicked(const ControlEventArgs& /*args*/)
{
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
    Request_register(form.clinicName, form.phone, form.password, form.confirmation, form.code);
    return 0;
}

// The hints that lie over empty boxes: entering one box hides its hint and gives the other empty boxes of its
// form their hints back.
void HomePage::registerHintActions(ControlActionTable& actions)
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

void HomePage::SendLogon(const Text& method, const Text& account, const Text& secret)
{
    // The reply is judged against what left here, not against what the boxes hold when it arrives.
    m_pendingLogon = PendingLogon{account, secret};
    m_logonPending = true;
    Request_logon(method, account, secret);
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
        accountLoginPanel.SetVisual(false);
    } else {
        updateNotesButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("查看更新记录")));
        homeBrowser.SetRect(0, 0, w, 45);
        accountLoginPanel.SetVisual(true);
    }
    qrLoginPanel.SetVisual(false);
    registrationPanel.SetVisual(false);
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

// --- replies: version and account --------------------------------------------------------------------------------

// An up-to-date client shows its name and version and asks for the log-in QR code; any other version starts
// the update, which takes the log-in panels' place.
void HomePage::OnReply_version(const ServerReply& reply)
{
    const VersionReply parsed = ParseVersionReply(reply);
    if (parsed.version != clientVersion) {
        if (host().BeginUpdate(parsed.version, parsed.link)) {
            accountLoginPanel.SetVisual(false);
            qrLoginPanel.SetVisual(false);
            registrationPanel.SetVisual(false);
        }
        return;
    }
    productNameLabel.SetAttribute(LabelEx::kText, ExuiValue(parsed.name));
    clientVersionLabel.SetAttribute(LabelEx::kText, ExuiValue(parsed.version));
    if (loginQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty()) {
        Request_outpatient_wx_1002();
    }
}

void HomePage::OnReply_register(const ServerReply& reply)
{
    if (const auto prompt = RegisterOutcome(ParseAccountReply(reply))) {
        host().ShowPrompt(prompt->success, prompt->text);
    }
}

void HomePage::OnReply_register_code(const ServerReply& reply)
{
    const auto prompt = RegisterCodeOutcome(ParseAccountReply(reply));
    if (!prompt) {
        return;
    }
    if (prompt->success) {
        signUpSendCodeButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("已发送")));
    }
    host().ShowPrompt(prompt->success, prompt->text);
}

void HomePage::OnReply_logon_code(const ServerReply& reply)
{
    const auto prompt = LogonCodeOutcome(ParseAccountReply(reply));
    if (!prompt) {
        return;
    }
    host().ShowPrompt(prompt->success, prompt->text);
    if (prompt->success) {
        loginPasswordBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text()));
        return;
    }
    loginModeLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("短信登录")));
    loginCodeHint.SetVisual(false);
}

void HomePage::OnReply_logon(const ServerReply& reply)
{
    // Only the answer to a log-in the user began counts; anything else from the server is not asked for.
    if (!m_logonPending) {
        return;
    }
    m_logonPending = false;
    const LogonReply parsed = ParseLogonReply(reply);
    LoginSession::clinicId = parsed.clinicId;
    if (parsed.state == Text("2")) {
        LoginSession::loggedIn = 0;
        host().ShowPrompt(false, "账号密码错误，请重新输入");
        return;
    }
    if (parsed.state != Text("1")) {
        // Only a success logs in: an unknown outcome is a failure the user can try again.
        host().ShowPrompt(false, "登录失败，请稍后重新登录");
        return;
    }
    LoginSession::loggedIn = 1;
    const Text credential = parsed.password.IsEmpty() ? EncryptWithPrivateKey(m_pendingLogon.secret) : parsed.password;
    writeAccountKey("ClinicID", LoginSession::clinicId);
    writeAccountKey("phone", m_pendingLogon.account);
    // No credential is kept in a file.
    writeAccountKey("password", Text());
    writeAccountKey("ClinicName", parsed.clinicName);
    LoginSession::account = m_pendingLogon.account;
    LoginSession::password = credential;
    LoginSession::openId = parsed.openId;
    showLoginDisplay(parsed.clinicName, parsed.nickname, parsed.headImgUrl);
    FillHomePage();
    host().PlayLoginTransition();
}

void HomePage::showLoginDisplay(const Text& clinicName, const Text& nickname, const Text& headImgUrl)
{
    homeClinicNameLabel.SetAttribute(LabelEx::kText, ExuiValue(clinicName));
    wechatNicknameLabel.SetAttribute(LabelEx::kText, ExuiValue(nickname));
    showProfilePicture(headImgUrl);
}

void HomePage::showProfilePicture(const Text& headImgUrl)
{
    // The picture comes later from a worker; until then the previous one stays.
    m_avatarDownload.Start(headImgUrl, [this](const ByteBuffer& picture) {
        wechatAvatarPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(picture));
    });
}

// --- replies: WeChat binding and log-in --------------------------------------------------------------------------
// The binding result and the WeChat log-in come unasked, after a phone has scanned a code: each is taken only
// while its code is up.

// The version reply draws the log-in code whichever panel is up, so the picture alone does not tell that the user
// was offered the QR log-in: the panel must be shown as well.
bool HomePage::QrLoginPending() const
{
    return LoginSession::loggedIn == 0 && qrLoginPanel.GetVisual()
           && !loginQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty();
}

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

void HomePage::OnReply_outpatient_wx_1002(const ServerReply& reply)
{
    const QrLinkReply parsed = ParseQrLinkReply(reply);
    if (parsed.state != Text("1")) {
        return;
    }
    loginQrPicture.SetAttribute(PictureBoxEx::kImage, ExuiValue(QrCode::ToBitmap(parsed.url)));
}

void HomePage::OnReply_outpatient_wx_1003(const ServerReply& reply)
{
    if (!QrLoginPending()) {
        return;
    }
    const WeChatLogon parsed = ParseWeChatLogon(reply);
    if (parsed.state != Text("1")) {
        host().ShowPrompt(false, "微信登录错误，请重新尝试！或联系客服");
        return;
    }
    LoginSession::loggedIn = 1;
    writeAccountKey("ClinicName", parsed.clinicName);
    LoginSession::account = parsed.account;
    LoginSession::password = parsed.password;
    LoginSession::openId = parsed.openId;
    showLoginDisplay(parsed.clinicName, parsed.nickname, parsed.headImgUrl);
    FillHomePage();
    host().PlayLoginTransition();
}

// --- replies: the dashboard --------------------------------------------------------------------------------------

void HomePage::OnReply_outpatient_100(const ServerReply& reply)
{
    const std::optional<TodayFigures> figures = ParseTodayFigures(reply);
    if (!figures) {
        return;
    }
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

void HomePage::OnReply_outpatient_101(const ServerReply& reply)
{
    const std::optional<RevenueChart> chart = ParseRevenueChart(reply);
    if (!chart) {
        return;
    }
    revenueChart.SetAttribute(BarChartEx::kLabels, ExuiValue(chart->labels));
    revenueChart.SetAttribute(BarChartEx::kAxisPattern, ExuiValue(kAxisPattern));
    revenueChart.SetAttribute(BarChartEx::kAxisMaximum, ExuiValue(chart->axisMaximum));
    for (size_t i = 0; i < chart->bars.size(); ++i) {
        const auto bar = static_cast<int32_t>(i);
        SetGraphAttr_BarChartEx(revenueChart, 0, bar, kRevenueColour);
        SetGraphValue_BarChartEx(revenueChart, 0, bar, chart->bars[i]);
        SetGraphAttr_BarChartEx(revenueChart, 1, bar, kSecondSeriesColour);
        SetGraphValue_BarChartEx(revenueChart, 1, bar, 0);
    }
}
