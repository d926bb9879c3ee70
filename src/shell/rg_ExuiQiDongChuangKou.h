#pragma once

#include "common/ByteBuffer.h"
#include "common/ObjectClass.h"
#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ProgressBarEx.h"
#include "common/exui/RadioBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "common/exui/WebBrowserEx.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowEx.h"
#include "common/platform/rg_XianChengLei.h"
#include "core/MainWindowHost.h"
#include "core/rg_TongXunShiJianLei.h"
#include "shell/AvatarDownload.h"
#include "shell/ControlActionTable.h"
#include "shell/Timer.h"
#include "shell/UpdateInstaller.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class EventTarget;
class NoticePanels;
class ObjectStream;
class QObject;
class UpdateDownload;
struct UpdateFailure;

// The program's one main window: every page's controls, bound from the main layout package by layout name,
// and the members that are not controls. Its reply handlers, page builders and event branches are defined in
// the folder of their subsystem; this header gathers them in sections so that each subsystem adds to its own.
class rg_ExuiQiDongChuangKou : public ExuiWindow, public ObjectClass<rg_ExuiQiDongChuangKou>, public MainWindowHost
{
public:
    static constexpr std::string_view kClassName = "rg_ExuiQiDongChuangKou";

    // A reply handler: takes the whole reply text, which it parses again itself.
    using ReplyHandler = void (rg_ExuiQiDongChuangKou::*)(const Text& reply);

    rg_ExuiQiDongChuangKou();
    ~rg_ExuiQiDongChuangKou() override;

    // --- class protocol -----------------------------------------------------------------------------------
    void CopyContent(const rg_ExuiQiDongChuangKou& source);
    // A main window is equal only to itself: its controls and member objects compare by identity.
    bool ContentEquals(const rg_ExuiQiDongChuangKou& other) const;
    // The layout resource id, then the value members in member order.
    void Serialize(ObjectStream& stream) const override;
    void Deserialize(ObjectStream& stream) override;
    int32_t LayoutResourceId() const { return m_layoutResourceId; }

    // --- MainWindowHost -----------------------------------------------------------------------------------
    ScreenSize PrimaryScreenSize() const override;
    bool RunMainWindow(Text* error) override;
    ObjectBase& WindowObject() override { return *this; }
    const ObjectBase& WindowObject() const override { return *this; }

    // --- connection events (bound on the registered copy of eventSubscriber) --------------------------------
    int32_t OnClientConnected(void* sender, int32_t userValue, uint64_t connectionId);
    // Passes the frame to the dispatcher and returns its result.
    int32_t
    OnClientReceive(void* sender, int32_t userValue, uint64_t connectionId, const ByteBuffer& body, int32_t length);

    // --- reply dispatch -----------------------------------------------------------------------------------
    // Decodes one frame's body, reads its "type" and calls that type's handler; anything else is dropped
    // silently. Returns 0.
    int32_t DispatchServerReply(const ByteBuffer& body);
    // The handler of a reply type (exact, case-sensitive), or null when the main window has none.
    static ReplyHandler ReplyHandlerFor(const Text& type);

    // --- reply handlers, by subsystem -----------------------------------------------------------------------
    // Update (shell/version_reply.cpp).
    void OnReply_version(const Text& reply);
    // Account and log-in (shell/login_replies.cpp).
    void OnReply_logon(const Text& reply);
    void OnReply_register(const Text& reply);
    void OnReply_register_code(const Text& reply);
    void OnReply_logon_code(const Text& reply);
    // WeChat binding and log-in (shell/wechat_replies.cpp).
    void OnReply_outpatient_wx_1000(const Text& reply);
    void OnReply_outpatient_wx_1001(const Text& reply);
    void OnReply_outpatient_wx_1002(const Text& reply);
    void OnReply_outpatient_wx_1003(const Text& reply);
    // Home dashboard (admin/home_replies.cpp).
    void OnReply_outpatient_100(const Text& reply);
    void OnReply_outpatient_101(const Text& reply);
    // Outpatient consultation and medical records (outpatient/outpatient_replies.cpp).
    void OnReply_outpatient_1000(const Text& reply);
    void OnReply_outpatient_1001(const Text& reply);
    void OnReply_outpatient_1002(const Text& reply);
    void OnReply_outpatient_1003(const Text& reply);
    void OnReply_outpatient_1004(const Text& reply);
    void OnReply_outpatient_1006(const Text& reply);
    void OnReply_outpatient_1008(const Text& reply);
    void OnReply_outpatient_1010(const Text& reply);
    void OnReply_outpatient_1012(const Text& reply);
    void OnReply_outpatient_1013(const Text& reply);
    void OnReply_outpatient_1014(const Text& reply);
    void OnReply_outpatient_1015(const Text& reply);
    void OnReply_outpatient_1016(const Text& reply);
    void OnReply_outpatient_1017(const Text& reply);
    void OnReply_outpatient_1018(const Text& reply);
    void OnReply_outpatient_1019(const Text& reply);
    // The finished consultation, "outpatient_1007", which the dispatcher handles itself
    // (shell/ReplyDispatcher.cpp).
    void ShowConsultationFinished(const Text& reply);
    // Charging, pharmacy and patient packages (charging/charging_replies.cpp).
    void OnReply_outpatient_2000(const Text& reply);
    void OnReply_outpatient_2001(const Text& reply);
    void OnReply_outpatient_2002(const Text& reply);
    void OnReply_outpatient_2003(const Text& reply);
    void OnReply_outpatient_3000(const Text& reply);
    void OnReply_outpatient_3001(const Text& reply);
    void OnReply_outpatient_3002(const Text& reply);
    void OnReply_outpatient_4006(const Text& reply);
    void OnReply_outpatient_4007_code(const Text& reply);
    void OnReply_outpatient_4008(const Text& reply);
    void OnReply_outpatient_4009(const Text& reply);
    // Patients, drug catalogue, inventory and purchasing (patients/patients_replies.cpp,
    // patients/inventory_replies.cpp).
    void OnReply_outpatient_4000(const Text& reply);
    void OnReply_outpatient_4001(const Text& reply);
    void OnReply_outpatient_4002(const Text& reply);
    void OnReply_outpatient_4003(const Text& reply);
    void OnReply_outpatient_4004(const Text& reply);
    void OnReply_outpatient_4005(const Text& reply);
    void OnReply_outpatient_6000(const Text& reply);
    void OnReply_outpatient_6001(const Text& reply);
    void OnReply_outpatient_6002(const Text& reply);
    void OnReply_outpatient_6003(const Text& reply);
    void OnReply_outpatient_6004(const Text& reply);
    void OnReply_outpatient_6005(const Text& reply);
    void OnReply_outpatient_6006(const Text& reply);
    void OnReply_outpatient_6007(const Text& reply);
    void OnReply_outpatient_6008(const Text& reply);
    void OnReply_outpatient_6009(const Text& reply);
    // Clinic administration (admin/admin_replies.cpp). "outpatient_8003" comes to OnReply_outpatient_8000
    // and "outpatient_8007" to OnReply_outpatient_8004.
    void OnReply_outpatient_8000(const Text& reply);
    void OnReply_outpatient_8001(const Text& reply);
    void OnReply_outpatient_8002(const Text& reply);
    void OnReply_outpatient_8004(const Text& reply);
    void OnReply_outpatient_8005(const Text& reply);
    void OnReply_outpatient_8006(const Text& reply);
    void OnReply_outpatient_8008(const Text& reply);
    void OnReply_outpatient_8009(const Text& reply);
    void OnReply_outpatient_8010(const Text& reply);
    void OnReply_outpatient_8011(const Text& reply);

    // --- notice panel (shell/NoticePanel.cpp) ---------------------------------------------------------------
    // Shows `text` in the notice panel of its mode: 2 outpatient, 3 charge, 4 pharmacy, 20 outpatient
    // loading, 40 patients loading, 41 patients. Modes 2, 3, 4 and 41 fade in, hold 1000 ms and fade out; 20
    // and 40 fade in and stay until FadeOutNotice. A notice for a panel that is still showing one replaces it.
    // Other modes show nothing. Callable from any thread (it runs on the UI thread).
    void ShowNotice(const Text& text, int32_t mode);
    // Fades the panel of `mode` out after `delayMs` (the loading replies: 1000 ms), then hides it.
    void FadeOutNotice(int32_t mode, int32_t delayMs);
    // Test seam: the length of one fade (default 255 ms) and of the hold (default 1000 ms).
    void SetNoticeTimingForTesting(int32_t fadeMs, int32_t holdMs);

    // --- life cycle (shell/main_window_lifecycle.cpp) ----------------------------------------------------------
    int32_t OnMainWindowCreated(void* sender);
    int32_t OnMainWindowClosing(void* sender);
    int32_t OnMainWindowResized(void* sender);
    // The folders and default files under the program folder, the fonts, the element skins and the report
    // data source (shell/working_files.cpp); then the navigation bars' items, the lists' columns and header
    // rows and the pages' start state (shell/navigation.cpp, shell/list_templates.cpp,
    // shell/page_start_state.cpp).
    void PrepareWorkingFiles();
    void BuildMainUi();
    // The page builders that the resize handler runs again for the current page (their pages' files).
    void FillHomePage();
    void LayoutOutpatientPage();
    void FillPatientsPage();
    void FillInventoryPage();
    void LayoutPurchasingPage();
    void FillManagementPage();
    // The open consultation's texts (outpatient/consultation_texts.cpp).
    Text BuildRecordJson();
    Text BuildPatientJson(const Text& patientId,
                          const Text& name,
                          const Text& gender,
                          const Text& age,
                          const Text& phoneNumber,
                          const Text& weight,
                          const Text& occupation,
                          const Text& maritalStatus,
                          const Text& nationality,
                          const Text& bloodType,
                          const Text& emergencyContactPhone,
                          const Text& idCardNumber,
                          const Text& address,
                          const Text& doctor);
    // Test seam: the name of the single-instance guard (default the program's own).
    static void SetInstanceNameForTesting(const std::string& name);
    // How long the closing save may take to reach the server before the client stops.
    static constexpr std::chrono::milliseconds kClosingSaveFlush{3000};

    // --- update-notes page (shell/UpdateNotesPage.cpp) -----------------------------------------------------------
    // The address of the maker's update-notes page on the notes host.
    static Text UpdateNotesAddress();
    // Makes the browser controls fetch http(s) pages over the HTTP client, on a worker thread.
    static void InstallPageFetcher();

    // --- update (shell/update_panel.cpp) -------------------------------------------------------------------------
    // The update of a client whose version differs from the server's: the update panel in place of the log-in
    // panels, the download of `link` on its own thread, then the installation, after which the window closes.
    // Starts nothing when either text is empty (the log-in panels stay) or while a download is running.
    void BeginUpdate(const Text& version, const Text& link);
    // Stops a running download and waits for its thread; a partial file stays for the next start.
    void CancelUpdate();
    bool UpdateRunning() const;
    // Test seam: what starts the installed program (default: a helper that waits until this process has ended).
    void SetUpdateLauncherForTesting(UpdateInstaller::Launcher launcher);

    // --- event binding (shell/main_window_events.cpp) -----------------------------------------------------------
    // Creates the window's event target and binds the window's own objects (threads, clocks, the connection
    // object); the controls are bound by kind once the layout has created them (BindControlEvents).
    void InitAndBindEvents();
    void BindControlEvents();
    // Builds the window from its layout package and binds every control, without raising the created event.
    bool BuildFromLayout(Text* error);
    // The control handlers, one per kind and event: each looks its sender up in `controlActions`.
    int32_t OnLabelClicked(void* sender, const ControlEventArgs& args);
    int32_t OnButtonClicked(void* sender, const ControlEventArgs& args);
    int32_t OnPictureBoxClicked(void* sender, const ControlEventArgs& args);
    int32_t OnEditBoxKeyDown(void* sender, const ControlEventArgs& args);
    int32_t OnEditBoxFocusChanged(void* sender, const ControlEventArgs& args);
    int32_t OnEditBoxTextChanged(void* sender, const ControlEventArgs& args);
    int32_t OnComboBoxClicked(void* sender, const ControlEventArgs& args);
    int32_t OnComboBoxItemSelected(void* sender, const ControlEventArgs& args);
    int32_t OnComboBoxTextChanged(void* sender, const ControlEventArgs& args);
    int32_t OnGridElementClicked(void* sender, const ControlEventArgs& args);
    int32_t OnGridKeyDown(void* sender, const ControlEventArgs& args);
    int32_t OnGridItemSelected(void* sender, const ControlEventArgs& args);
    int32_t OnGridItemDoubleClicked(void* sender, const ControlEventArgs& args);
    int32_t OnCheckBoxClicked(void* sender, const ControlEventArgs& args);
    int32_t OnCheckBoxCheckChanged(void* sender, const ControlEventArgs& args);
    int32_t OnToolBarButtonSelected(void* sender, const ControlEventArgs& args);
    int32_t OnRadioBoxChecked(void* sender, const ControlEventArgs& args);
    int32_t RelayPanelScroll(void* sender, const ControlEventArgs& args);
    int32_t HidePopupPanels(void* sender, const ControlEventArgs& args);
    int32_t OnCalendarDateChanged(void* sender, const ControlEventArgs& args);
    int32_t OnTreeListItemSelected(void* sender, const ControlEventArgs& args);
    int32_t OnTreeListItemDoubleClicked(void* sender, const ControlEventArgs& args);
    int32_t OnPageNavigBarClicked(void* sender, const ControlEventArgs& args);
    // Every table row of the window: each subsystem's registration adds the rows of its controls.
    void RegisterControlActions();
    void RegisterShellActions();
    // What ends the process when an exception escapes a handler (after the "运行时异常" box, exit code -1)
    // and when another instance runs (exit code 0). Tests replace it.
    using FatalExit = std::function<void(int code)>;
    static void SetFatalExitForTesting(FatalExit exit);
    // Ends the process at once with `code`, nothing else run (through the test's FatalExit when one is set,
    // which returns).
    static void EndProcess(int code);
    // Runs a handler; an exception that escapes it is shown and ends the process.
    static int32_t RunGuarded(const std::function<int32_t()>& handler);

    // --- worker threads and the watchdog (shell/main_window_workers.cpp, shell/connection_watchdog.cpp) ---------
    int32_t RunWorkerThread(void* thread, int64_t userValue);
    int32_t WatchConnection(void* clock);
    // Test seam: the length of one countdown step (default 1000 ms).
    void SetCountdownStepForTesting(int32_t stepMs);
    bool CountdownRunning() const { return m_countdownStep > 0; }
    // Runs `call` on the UI thread, later; dropped once the window is gone.
    void PostToUi(std::function<void()> call);

    // --- log-in, sign-up and the home page (shell/login_replies.cpp, shell/wechat_replies.cpp,
    // admin/home_page.cpp, events/login_form_actions.cpp, events/home_page_actions.cpp) ----------------------------
    // The prompt box of the log-in and sign-up forms: a success or failure icon and the message, centred.
    void ShowPrompt(bool success, const Text& message);
    // The account part of the home page after a log-in: clinic name, WeChat nickname and profile picture.
    void ShowLoginDisplay(const Text& clinicName, const Text& nickname, const Text& headImgUrl);
    void ShowProfilePicture(const Text& headImgUrl);
    // The main frame's two nudges, then the department and staff lists.
    void PlayLoginTransition();
    // Sends "logon" and keeps what it sent for the reply.
    void SendLogon(const Text& method, const Text& account, const Text& secret);
    // A QR log-in is pending while its code is shown and nobody is logged in; a binding result is awaited
    // while the binding panel is open with its code.
    bool QrLoginPending() const;
    bool BindingPending() const;
    void RegisterLoginFormActions();
    void RegisterHomePageActions();

    // --- working files, navigation, list templates, start state of the pages -----------------------------------
    // (shell/working_files.cpp, shell/navigation.cpp, shell/list_templates.cpp, shell/page_start_state.cpp)
    // (PrepareWorkingFiles: the folders and default files under the program folder, the fonts, the element skins
    // and the report data source. BuildMainUi: the navigation bars' items, the lists' columns and header rows,
    // and the pages' start state. Both declared with the life cycle.)

    // --- controls, by page block (bound by layout name) -------------------------------------------------------
    // Block 1: the window, its frame control and the page container (attribute 8: the current page, 0 to 8).
    WindowBoxEx mainWindowBox; // Vantiro
    WindowEx mainFrame;        // 窗口EX_1
    TabPanelEx pageContainer;  // 选择夹EX_综合底层
    // Block 2, home page: the log-in, QR log-in, sign-up and update panels, the clinic box, today's figures and
    // the WeChat areas.
    GroupBoxEx accountLoginPanel;     // 分组框EX_登录区域_账号
    EditBoxEx loginAccountBox;        // 编辑框EX_登录账号
    EditBoxEx loginPasswordBox;       // 编辑框EX_登录密码
    LabelEx loginCodeHint;            // 标签EX_首页_提示密码类型
    LabelEx loginModeLabel;           // 标签EX_忘记密码
    GroupBoxEx qrLoginPanel;          // 分组框EX_登录区域_扫码
    PictureBoxEx loginQrPicture;      // 图片框EX_首页_二维码登录
    GroupBoxEx registrationPanel;     // 分组框EX_注册区域_注册
    ButtonEx signUpSendCodeButton;    // 按钮EX_发送注册短信
    GroupBoxEx updatePanel;           // 分组框EX_更新区域
    LabelEx updateVersionLabel;       // 标签EX_更新_版本号
    LabelEx updateStatusText;         // 标签EX_更新_状态
    ProgressBarEx updateProgressBar;  // 进度条EX_进度条
    LabelEx homeClinicNameLabel;      // 标签EX_首页_机构名称
    LabelEx productNameLabel;         // 标签EX_软件名称_账号
    LabelEx clientVersionLabel;       // 标签EX_软件版本号
    AdvancedGridEx homeVisitGrid;     // 高级表格Ex_首页_今日数据
    GroupBoxEx wechatInfoBox;         // 分组框EX_首页_微信信息框
    PictureBoxEx wechatAvatarPicture; // 图片框EX_首页_微信头像
    LabelEx wechatNicknameLabel;      // 标签EX_首页_微信昵称
    FilterPanelEx wechatBindDimPanel; // 滤镜EX_首页
    GroupBoxEx wechatBindArea;        // 分组框EX_绑定微信区
    PictureBoxEx wechatBindQrPicture; // 图片框EX_首页_绑定微信二维码
    LabelEx wechatBindQrLabel;        // 标签EX_首页_获取绑定微信二维码
    // Block 2, home page (admin/home_page_members.cpp): the forms' hints and buttons, the dashboard's areas,
    // period buttons and chart, and the right column's boxes.
    LabelEx loginAccountHint;        // 标签EX_提示_登录账号
    LabelEx loginPasswordHint;       // 标签EX_提示_登录密码
    ButtonEx loginButton;            // 按钮EX_登录账号
    LabelEx signUpLinkLabel;         // 标签EX_注册账号
    EditBoxEx signUpClinicNameBox;   // 编辑框EX_注册_机构名称
    LabelEx signUpClinicNameHint;    // 标签EX_提示_注册机构名称
    EditBoxEx signUpPhoneBox;        // 编辑框EX_注册_手机号
    LabelEx signUpPhoneHint;         // 标签EX_提示_注册手机号
    EditBoxEx signUpCodeBox;         // 编辑框EX_注册_短信验证码
    LabelEx signUpCodeHint;          // 标签EX_提示_注册验证码
    EditBoxEx signUpPasswordBox;     // 编辑框EX_注册_登录密码
    LabelEx signUpPasswordHint;      // 标签EX_提示_注册登录密码
    EditBoxEx signUpConfirmBox;      // 编辑框EX_注册_确认登录密码
    LabelEx signUpConfirmHint;       // 标签EX_提示_注册确认密码
    ButtonEx signUpButton;           // 按钮EX_注册账号
    LabelEx homeBottomNotice;        // 标签EX_首页_底部简介
    ButtonEx updateNotesButton;      // 按钮Ex_首页_查看更新记录
    GroupBoxEx clinicInfoBox;        // 分组框EX_首页_基本信息框
    GroupBoxEx wechatAccountBox;     // 分组框EX_首页_微信公众号
    LabelEx wechatBindStatusLabel;   // 标签EX_首页_微信绑定状态
    GroupBoxEx customerServiceBox;   // 分组框EX_首页_企业微信
    GroupBoxEx todaySummaryArea;     // 分组框EX_工作汇总区_今日数据
    GroupBoxEx revenueArea;          // 分组框EX_工作汇总区_营业数据
    ButtonEx revenueTodayButton;     // 按钮EX_首页_营业数据_今日
    ButtonEx revenueYesterdayButton; // 按钮EX_首页_营业数据_昨天
    ButtonEx revenueWeekButton;      // 按钮EX_首页_营业数据_本周
    ButtonEx revenueMonthButton;     // 按钮EX_首页_营业数据_本月
    ButtonEx revenueYearButton;      // 按钮EX_首页_营业数据_本年
    BarChartEx revenueChart;         // 柱状图EX_首页_营业数据
    ButtonEx withdrawButton;         // 按钮EX_首页_提现
    // Block 3, outpatient page: the consultation form and its operation area.
    ScrollLayoutBoxEx outpatientScrollBox; // 滚动布局框EX_门诊_中间布局
    GroupBoxEx consultationActionBar;      // 分组框EX_门诊_中间_操作区域
    ButtonEx finishConsultationButton;     // 按钮EX_门诊_完成接诊
    ButtonEx consultationOpenButton;       // 按钮EX_门诊_保存退出接诊
    ButtonEx deleteVisitButton;            // 按钮EX_门诊_删除患者
    ButtonEx backToWaitingButton;          // 按钮EX_门诊_修改
    EditBoxEx consultationTotalBox;        // 编辑框EX_门诊_接诊_收费金额
    FilterPanelEx scrollRelayPanel;        // 滤镜EX_门诊_遮挡处方
    // The cover of the middle column while no visit is open, and the decoction picker of the herb lines.
    LabelEx outpatientHintLabel;     // 标签EX_门诊_提示中间布局
    GroupBoxEx decoctionChoicePanel; // 分组框EX_门诊_煎法选择
    // The consultation form's patient fields and prescription total, read by the closing save.
    EditBoxEx patientNameBox;           // 编辑框EX_门诊_接诊_患者姓名
    ComboBoxEx patientGenderCombo;      // 组合框EX_门诊_接诊_患者性别
    EditBoxEx patientAgeBox;            // 编辑框EX_门诊_接诊_患者年龄
    EditBoxEx patientPhoneBox;          // 编辑框EX_门诊_接诊_患者手机号
    ComboBoxEx doctorCombo;             // 组合框EX_门诊_接诊_接诊医生
    EditBoxEx patientWeightBox;         // 编辑框EX_门诊_管理患者_体重
    EditBoxEx patientOccupationBox;     // 编辑框EX_门诊_管理患者_职业
    ComboBoxEx patientMaritalCombo;     // 组合框EX_门诊_管理患者_婚姻状态
    EditBoxEx patientNationalityBox;    // 编辑框EX_门诊_管理患者_民族
    EditBoxEx patientBloodTypeBox;      // 编辑框EX_门诊_管理患者_血型
    EditBoxEx patientEmergencyPhoneBox; // 编辑框EX_门诊_管理患者_工作单位
    EditBoxEx patientIdCardBox;         // 编辑框EX_门诊_管理患者_身份证
    EditBoxEx patientAddressBox;        // 编辑框EX_门诊_管理患者_地址
    LabelEx prescriptionTotalLabel;     // 标签EX_门诊_处方总金额
    // Block 4, charge page: the work area its notice panel lies over.
    GroupBoxEx chargeWorkArea; // 分组框EX_收费_中间_操作区域
    // Block 5, patients page: the patient-detail pages, which its notice panel lies over.
    TabPanelEx patientDetailPages; // 选择夹EX_患者_患者档案管理夹
    // Block 6, inventory page: the pricing method of the new-drug form and its retail price.
    RadioBoxEx fixedPriceRadio;  // 单选框EX_固定售价
    RadioBoxEx markupPriceRadio; // 单选框EX_进价加成
    EditBoxEx pricingValueBox;   // 编辑框EX_库存_新增药品_零售价格
    // Block 9, home page: the prompt box of the log-in and sign-up forms.
    GroupBoxEx promptBox;         // 信息框_首页_提示框
    PictureBoxEx promptOkIcon;    // 图片框EX_首页_正确图标
    PictureBoxEx promptErrorIcon; // 图片框EX_首页_错误图标
    LabelEx promptText;           // 标签EX_185
    ButtonEx promptCloseButton;   // 按钮EX_首页_关闭提示信息框
    // Block 10, pharmacy page: the work area its notice panel lies over.
    GroupBoxEx pharmacyWorkArea; // 分组框EX_药房_中间_操作区域
    // Blocks 11, 14 and 17: the notice panels (box, icon, text) of the charge, pharmacy, outpatient and
    // patients pages.
    GroupBoxEx noticePanelCharge;      // 分组框EX_收费_顶部提示框
    PictureBoxEx noticeIconCharge;     // 图片框EX_收费_通知图标
    LabelEx noticeLabelCharge;         // 标签EX_197
    GroupBoxEx noticePanelPharmacy;    // 分组框EX_药房_顶部提示框
    PictureBoxEx noticeIconPharmacy;   // 图片框EX_药房_通知图标
    LabelEx noticeLabelPharmacy;       // 标签EX_194
    GroupBoxEx noticePanelOutpatient;  // 分组框EX_门诊_顶部提示框
    PictureBoxEx noticeIconOutpatient; // 图片框EX_门诊_通知图标
    LabelEx noticeLabelOutpatient;     // 标签EX_195
    GroupBoxEx noticePanelPatients;    // 分组框EX_患者_顶部提示框
    PictureBoxEx noticeIconPatients;   // 图片框EX_患者_通知图标
    LabelEx noticeLabelPatients;       // 标签EX_30
    // Block 12, outpatient page: the status stamps of the open record.
    PictureBoxEx awaitingPaymentStamp; // 图片框EX_门诊_待收费
    PictureBoxEx inConsultationStamp;  // 图片框EX_门诊_正在接诊
    PictureBoxEx paidStamp;            // 图片框EX_门诊_已收费
    PictureBoxEx arrearsStamp;         // 图片框EX_门诊_欠费
    PictureBoxEx dispensedStamp;       // 图片框EX_门诊_已发药
    // Block 18, home page: the browser showing the update-notes page.
    WebBrowserEx homeBrowser; // 浏览框EX_首页_资讯
    // Block 19, outpatient page: the complaint input aid that holds symptomPickGrid.
    GroupBoxEx complaintQuickInputPanel; // 分组框Ex_病历辅助输入_主诉
    // Block 22: the main navigation, item index = page index.
    ToolBarEx mainNavBar; // 工具条EX_综合导航
    // Block 23: the banner of the connection watchdog.
    LabelEx reconnectLabel; // 标签EX_全局_提示_网络错误

    // --- controls of the navigation, the list templates and the start state of the pages -----------------
    // Block 3, outpatient page: the consultation form's grids and input boxes, the waiting list, the right
    // column and the pop-up lists.
    AdvancedGridEx recordModuleGrid;     // 高级表格Ex_门诊_病历信息表
    EditBoxEx recordModuleInputBox;      // 编辑框EX_门诊_输入_病历信息
    AdvancedGridEx consultItemGrid;      // 高级表格EX_门诊_诊疗项目表
    AdvancedGridEx prescriptionGrid;     // 高级表格EX_门诊_中药处方
    EditBoxEx prescriptionInputBox;      // 编辑框EX_门诊_输入_中药处方
    AdvancedGridEx waitingListGrid;      // 高级表格Ex_门诊_待诊表
    ToolBarEx outpatientSubNavBar;       // 工具条EX_门诊_辅助导航
    TabPanelEx outpatientSubPages;       // 选择夹EX_门诊_右侧夹
    TreeListEx visitHistoryTree;         // 树形列表框EX_门诊_病历列表
    AdvancedGridEx recordImageGrid;      // 高级表格Ex_病历图像表
    GroupBoxEx recordFormatPanel;        // 分组框EX_门诊_设置_病历信息
    GroupBoxEx patientEditPanel;         // 分组框EX_门诊_设置_患者信息
    AdvancedGridEx patientSearchGrid;    // 高级表格EX_门诊_搜索患者列表
    AdvancedGridEx herbPickerGrid;       // 高级表格EX_门诊_搜索药品表
    AdvancedGridEx chargeItemPickerGrid; // 高级表格EX_门诊_搜索诊疗项目表
    // Block 4, charge page: the queue and the chosen visit's fees.
    AdvancedGridEx chargeQueueGrid;  // 高级表格Ex_收费_待收费表
    AdvancedGridEx chargeDetailGrid; // 高级表格EX_收费_收费明细
    // Block 5, patients page: sub-navigation, the patient list and the visit-date query (patientDetailPages
    // is declared above).
    ToolBarEx patientsSubNavBar;    // 工具条EX_患者_管理区_导航
    TabPanelEx patientsSubPages;    // 选择夹EX_患者_页面夹
    ToolBarEx patientDetailNavBar;  // 工具条EX_患者_管理区_患者档案
    EditBoxEx visitDateQueryBox;    // 编辑框EX_患者_患者管理_查询就诊时间
    AdvancedGridEx patientListGrid; // 高级表格Ex_患者_患者档案表
    // Block 6, inventory page: sub-navigation, the drug and receipt lists with their loading pictures, the
    // new-item panel and the stock-in lists.
    ToolBarEx inventorySubNavBar;           // 工具条EX_库存_总导航
    TabPanelEx inventorySubPages;           // 选择夹EX_库存_总页面
    GroupBoxEx newStockItemPanel;           // 分组框EX_13
    AdvancedGridEx drugCatalogueGrid;       // 高级表格EX_库存_药品管理表
    PictureBoxEx drugListLoadingPicture;    // 图片框EX_库存_药品_等待加载
    AdvancedGridEx receiptListGrid;         // 高级表格EX_库存_入库记录表
    PictureBoxEx receiptListLoadingPicture; // 图片框EX_库存_入库记录_等待加载
    AdvancedGridEx stockInGrid;             // 高级表格EX_库存_入库_入库表单
    AdvancedGridEx stockInSearchGrid;       // 高级表格EX_库存_入库_搜索入库药品表
    // Block 7, management page: the tree, the setting bars and pages, the print-template fields and the
    // record detail window.
    TreeListEx managementTree;               // 树形列表框EX_管理_总导航
    TabPanelEx managementPages;              // 选择夹EX_管理_底层页面
    ToolBarEx clinicAdminNavBar;             // 工具条EX_管理_诊所设置
    TabPanelEx clinicAdminPages;             // 选择夹EX_管理_诊所设置
    ToolBarEx feeKindNavBar;                 // 工具条EX_管理_诊疗项目
    TabPanelEx feeKindPages;                 // 选择夹EX_管理_诊疗项目
    ToolBarEx documentsNavBar;               // 工具条EX_管理_模版设置导航
    ToolBarEx templateKindNavBar;            // 工具条EX_管理_模版设置_医疗文书导航
    AdvancedGridEx templateFieldGrid;        // 高级表格Ex_管理_模版设置_医疗文书
    ScrollLayoutBoxEx recordDetailScrollBox; // 滚动布局框EX_患者_病历详情
    // Block 8, the record detail view.
    AdvancedGridEx recordViewGrid;     // 高级表格Ex_患者_病历详情_病历信息表
    AdvancedGridEx recordViewItemGrid; // 高级表格Ex_患者_病历详情_诊疗项目表
    AdvancedGridEx recordViewHerbGrid; // 高级表格Ex_患者_病历详情_中药处方
    // Block 10, pharmacy page: the queue and the chosen prescription's details.
    AdvancedGridEx pharmacyQueueGrid;  // 高级表格Ex_药房_待发药表
    AdvancedGridEx pharmacyDetailGrid; // 高级表格EX_药房_发药明细表
    // Block 12, outpatient page: the recipient-address pick list.
    AdvancedGridEx addressPickerGrid; // 高级表格EX_门诊_搜索快递地址表
    // Block 13, charge page: the checkout panel's payment methods.
    ScrollLayoutBoxEx checkoutScrollBox; // 滚动布局框EX_收费_收费方式框架
    AdvancedGridEx checkoutGrid;         // 高级表格EX_收费_收费方式
    // Block 19, outpatient page: the complaint input aid.
    AdvancedGridEx symptomPickGrid; // 高级表格EX_门诊_辅助输入

    // --- members that are not controls --------------------------------------------------------------------
    // The open visit's medical-record number (empty when none) and its patient's id.
    Text currentRecordNumber;
    Text currentPatientId;
    // The window's connection-event object; a copy of it is registered with the start-up object.
    rg_TongXunShiJianLei eventSubscriber;
    // The registration of that copy (0: not registered).
    int32_t subscriptionIndex = 0;
    // The five worker threads share one body, RunWorkerThread; spareThread is never started.
    rg_XianChengLei versionThread;
    rg_XianChengLei installThread;
    rg_XianChengLei noticeThread;
    rg_XianChengLei spareThread;
    // The notice panel's text and mode, as the last ShowNotice set them.
    Text noticeText;
    int32_t noticeMode = 0;
    // The kit's skins of the button elements inside list rows, read from the program's resources by
    // PrepareWorkingFiles: 505 the patients, inventory and management pages, 508 the record images, the
    // inventory page and the checkout panel, 509 the record-history buttons, 510 the home page's list.
    ByteBuffer elementSkin505;
    ByteBuffer elementSkin508;
    ByteBuffer elementSkin509;
    ByteBuffer elementSkin510;
    // The download address of a newer version.
    Text updateLink;
    // Held only by the herb-search reply while it refills the herb pick list.
    std::mutex stateMutex;
    // Both clocks tick into WatchConnection; only watchdogClock is ever started (5000 ms).
    Timer idleClock;
    Timer watchdogClock;
    rg_XianChengLei aiQuestionThread;
    // The receiver of every binding of the window.
    EventTarget* windowEventTarget = nullptr;
    // (control, event) to action.
    ControlActionTable controlActions;
    // Jobs of the worker threads that other subsystems add (install step, AI question), by thread.
    std::function<void()> installJob;
    std::function<void()> aiQuestionJob;
    // What the last "logon" request sent: its reply logs in with these, whatever the boxes hold by then.
    struct PendingLogon
    {
        Text account;
        Text secret;
    };
    PendingLogon pendingLogon;
    // Set while the binding panel shows a code from "outpatient_wx_1000".
    bool bindingQrShown = false;
    // The WeChat profile pictures, fetched on a worker.
    AvatarDownload avatarDownload;

    static constexpr int32_t kLayoutResourceId = 500;
    static constexpr int32_t kWatchdogPeriodMs = 5000;

private:
    // Binds every control member to its layout name.
    void addControlMembers();
    void addHomePageMembers();
    void addStartStateMembers();
    void buildManagementTree();
    void buildTemplateFieldGrid();
    void buildListTemplates();
    void buildRecordImageList();
    void setPageStartState();
    void showLastLoginPanel();
    void placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list);
    void finishCountdown();
    void countdownStep();
    // Sends the open consultation's save before the window goes; false when it could not be delivered.
    bool saveOpenConsultation();

    int32_t m_layoutResourceId = 0;
    // The watchdog's countdown: 5..1 while it runs, 0 when idle; one step timer drives it.
    int32_t m_countdownStep = 0;
    int32_t m_countdownStepMs = 1000;
    Timer m_countdownClock;
    std::unique_ptr<NoticePanels> m_notices;
    // Context of every queued call to the UI thread; goes with the window.
    std::unique_ptr<QObject> m_uiContext;
    // The update: the running or last download, what launches the installed program, and the number of the
    // download whose reports are still wanted (a report of an earlier one is dropped).
    void showUpdateFailure(const UpdateFailure& failure);
    void finishUpdate();
    std::unique_ptr<UpdateDownload> m_update;
    UpdateInstaller::Launcher m_updateLauncher = &UpdateInstaller::LaunchWhenThisProcessEnds;
    uint64_t m_updateGeneration = 0;
};
