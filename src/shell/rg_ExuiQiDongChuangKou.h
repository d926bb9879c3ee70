#pragma once

#include "common/ByteBuffer.h"
#include "common/ObjectClass.h"
#include "common/Text.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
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

    // --- members that are not controls --------------------------------------------------------------------
    // The window's connection-event object; a copy of it is registered with the start-up object.
    rg_TongXunShiJianLei eventSubscriber;
    // The registration of that copy (0: not registered).
    int32_t subscriptionIndex = 0;
    // The notice panel's text and mode, as the last ShowNotice set them.
    Text noticeText;
    int32_t noticeMode = 0;

private:
    // Binds every control member to its layout name.
    void addControlMembers();
};
