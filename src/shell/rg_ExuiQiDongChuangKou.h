#pragma once

#include "common/ByteBuffer.h"
#include "common/ObjectClass.h"
#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "core/MainWindowHost.h"
#include "core/rg_TongXunShiJianLei.h"

#include <cstdint>
#include <string_view>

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
    // Shows `text` in the notice panel of the current page; modes 2, 3, 4 and 41 fade in, hold 1000 ms and
    // fade out; 20 and 40 stay until a later notice fades them out.
    void ShowNotice(const Text& text, int32_t mode);

    // --- working files, navigation, list templates, start state of the pages -----------------------------------
    // (shell/working_files.cpp, shell/navigation.cpp, shell/list_templates.cpp, shell/page_start_state.cpp)
    // The folders and default files under the program folder, the fonts, the element skins and the report
    // data source; once, when the window has been created.
    void PrepareWorkingFiles();
    // Completes the layout once after PrepareWorkingFiles: the navigation bars' items, the lists' columns and
    // header rows, and the pages' start state.
    void BuildMainUi();

    // --- controls, by page block (bound by layout name) -------------------------------------------------------
    // Block 3, outpatient page: the consultation form and its operation area.
    ScrollLayoutBoxEx outpatientScrollBox; // 滚动布局框EX_门诊_中间布局
    GroupBoxEx consultationActionBar;      // 分组框EX_门诊_中间_操作区域
    ButtonEx finishConsultationButton;     // 按钮EX_门诊_完成接诊
    ButtonEx consultationOpenButton;       // 按钮EX_门诊_保存退出接诊
    ButtonEx deleteVisitButton;            // 按钮EX_门诊_删除患者
    ButtonEx backToWaitingButton;          // 按钮EX_门诊_修改
    EditBoxEx consultationTotalBox;        // 编辑框EX_门诊_接诊_收费金额
    FilterPanelEx scrollRelayPanel;        // 滤镜EX_门诊_遮挡处方
    // Block 12, outpatient page: the status stamps of the open record.
    PictureBoxEx awaitingPaymentStamp; // 图片框EX_门诊_待收费
    PictureBoxEx inConsultationStamp;  // 图片框EX_门诊_正在接诊
    PictureBoxEx paidStamp;            // 图片框EX_门诊_已收费
    PictureBoxEx arrearsStamp;         // 图片框EX_门诊_欠费
    PictureBoxEx dispensedStamp;       // 图片框EX_门诊_已发药

    // --- controls of the navigation, the list templates and the start state of the pages -----------------
    // Block 1: the page container.
    TabPanelEx pageContainer; // 选择夹EX_综合底层
    // Block 2, home page: the log-in, sign-up and update panels.
    GroupBoxEx accountLoginPanel; // 分组框EX_登录区域_账号
    EditBoxEx loginPasswordBox;   // 编辑框EX_登录密码
    GroupBoxEx qrLoginPanel;      // 分组框EX_登录区域_扫码
    GroupBoxEx registrationPanel; // 分组框EX_注册区域_注册
    GroupBoxEx updatePanel;       // 分组框EX_更新区域
    // Block 3, outpatient page: the consultation form's grids and input boxes, the waiting list, the right column and
    // the pop-up lists.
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
    // Block 5, patients page: sub-navigation, the patient list and the visit-date query.
    ToolBarEx patientsSubNavBar;    // 工具条EX_患者_管理区_导航
    TabPanelEx patientsSubPages;    // 选择夹EX_患者_页面夹
    ToolBarEx patientDetailNavBar;  // 工具条EX_患者_管理区_患者档案
    TabPanelEx patientDetailPages;  // 选择夹EX_患者_患者档案管理夹
    EditBoxEx visitDateQueryBox;    // 编辑框EX_患者_患者管理_查询就诊时间
    AdvancedGridEx patientListGrid; // 高级表格Ex_患者_患者档案表
    // Block 6, inventory page: sub-navigation, the drug and receipt lists with their loading pictures, the new-item
    // panel and the stock-in lists.
    ToolBarEx inventorySubNavBar;           // 工具条EX_库存_总导航
    TabPanelEx inventorySubPages;           // 选择夹EX_库存_总页面
    GroupBoxEx newStockItemPanel;           // 分组框EX_13
    AdvancedGridEx drugCatalogueGrid;       // 高级表格EX_库存_药品管理表
    PictureBoxEx drugListLoadingPicture;    // 图片框EX_库存_药品_等待加载
    AdvancedGridEx receiptListGrid;         // 高级表格EX_库存_入库记录表
    PictureBoxEx receiptListLoadingPicture; // 图片框EX_库存_入库记录_等待加载
    AdvancedGridEx stockInGrid;             // 高级表格EX_库存_入库_入库表单
    AdvancedGridEx stockInSearchGrid;       // 高级表格EX_库存_入库_搜索入库药品表
    // Block 7, management page: the tree, the setting bars and pages, the print-template fields and the record detail
    // window.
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
    // Block 22: the main navigation.
    ToolBarEx mainNavBar; // 工具条EX_综合导航
    // Block 23: the reconnect banner.
    LabelEx reconnectLabel; // 标签EX_全局_提示_网络错误

    // --- members that are not controls --------------------------------------------------------------------
    // The window's connection-event object; a copy of it is registered with the start-up object.
    rg_TongXunShiJianLei eventSubscriber;
    // The registration of that copy (0: not registered).
    int32_t subscriptionIndex = 0;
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

private:
    // Binds every control member to its layout name.
    void addControlMembers();
    void addStartStateMembers();
    void buildManagementTree();
    void buildTemplateFieldGrid();
    void buildListTemplates();
    void buildRecordImageList();
    void setPageStartState();
    void showLastLoginPanel();
    void placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list);
};
