#pragma once

#include "charge/QueuePressOutcome.h"
#include "charge/SheetLookUp.h"
#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormHold.h"
#include "shell/api/ListRequest.h"
#include "shell/api/Page.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"

#include <cstdint>
#include <optional>

class ServerReply;

// Page 3: the dispensing queue and the chosen prescription's details.
class PharmacyPage : public Page
{
public:
    explicit PharmacyPage(PageHost& host);
    ~PharmacyPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void Build() override;
    void Layout(bool current) override;
    void Enter() override;

    // Places the page's columns from the screen size and builds the herb grid's header once.
    void FillPharmacyPage();

    void OnReply_outpatient_3000(const ServerReply& reply);
    void OnReply_outpatient_3001(const ServerReply& reply);
    void OnReply_outpatient_3002(const ServerReply& reply);

    // The visit open on the pharmacy page; empty when none is.
    Text dispensingRecordNumber;
    // A dispensing has left and its reply has not come back.
    bool DispensingPending() const { return m_dispensing.Pending(); }

    // The left column.
    Bound<GroupBoxEx> leftColumn{this, "分组框EX_药房_左侧布局"};
    // The column right of the sheet, empty but for what the page says there.
    Bound<GroupBoxEx> rightColumn{this, "分组框EX_药房_右侧布局"};
    Bound<GroupBoxEx> searchBar{this, "分组框EX_36"};
    Bound<EditBoxEx> searchBox{this, "编辑框EX_药房_左布局_搜索内容"};
    Bound<ButtonEx> searchButton{this, "按钮EX_药房_左布局_搜索"};
    Bound<AdvancedGridEx> pharmacyQueueGrid{this, "高级表格Ex_药房_待发药表"};
    // The middle column: its cover, the operation bar and the sheet.
    Bound<LabelEx> dispensingHintLabel{this, "标签EX_药房_提示中间布局"};
    Bound<GroupBoxEx> pharmacyWorkArea{this, "分组框EX_药房_中间_操作区域"};
    Bound<LabelEx> dispensingTitleLabel{this, "标签EX_药房_发药编号"};
    Bound<ButtonEx> dispenseButton{this, "按钮EX_药房_发药"};
    Bound<ButtonEx> printButton{this, "按钮EX_药房_打印表"};
    Bound<ButtonEx> closeSheetButton{this, "按钮EX_药房_关闭发药单"};
    Bound<PictureBoxEx> dispensedStamp{this, "图片框EX_药房_已发药"};
    Bound<PictureBoxEx> notDispensedStamp{this, "图片框EX_药房_未发药"};
    Bound<PictureBoxEx> dispensingArrearsStamp{this, "图片框EX_药房_欠费"};
    Bound<PictureBoxEx> dispensingBlockedStamp{this, "图片框EX_药房_禁止发药"};
    Bound<ScrollLayoutBoxEx> dispensingScrollBox{this, "滚动布局框EX_药房_中间布局"};
    Bound<GroupBoxEx> sheetPanel{this, "分组框EX_37"};
    Bound<GroupBoxEx> patientPanel{this, "分组框EX_药房页面_中间_患者信息"};
    Bound<GroupBoxEx> deliveryPanel{this, "分组框EX_药房页面_中间_快递信息"};
    Bound<EditBoxEx> dispensingNameEdit{this, "编辑框EX_药房_患者姓名"};
    Bound<ComboBoxEx> dispensingGenderCombo{this, "组合框EX_药房_患者性别"};
    Bound<EditBoxEx> dispensingAgeEdit{this, "编辑框EX_药房_患者年龄"};
    Bound<EditBoxEx> dispensingPhoneEdit{this, "编辑框EX_药房_患者手机号"};
    Bound<EditBoxEx> recipientEdit{this, "编辑框EX_药房_收件人"};
    Bound<EditBoxEx> recipientPhoneEdit{this, "编辑框EX_药房_联系方式"};
    Bound<EditBoxEx> deliveryAddressEdit{this, "编辑框EX_药房_收货地址"};
    Bound<GroupBoxEx> sheetBox{this, "分组框EX_39"};
    Bound<AdvancedGridEx> pharmacyDetailGrid{this, "高级表格EX_药房_发药明细表"};
    Bound<EditBoxEx> usageEdit{this, "编辑框EX_药房_服药说明"};
    Bound<EditBoxEx> adviceEdit{this, "编辑框EX_药房_医嘱事项"};
    Bound<LabelEx> dosesLabel{this, "标签EX_药房_剂数"};
    // The dispensing confirmation.
    Bound<FilterPanelEx> dispensingFilter{this, "滤镜EX_药房"};
    Bound<GroupBoxEx> confirmBox{this, "信息框_药房_发药提示"};
    Bound<LabelEx> confirmPatientLabel{this, "标签EX_药房_提示框_提示信息2"};
    Bound<ButtonEx> confirmButton{this, "按钮EX_药房_提示框_确认发药"};
    Bound<ButtonEx> cancelButton{this, "按钮EX_药房_提示框_取消确认发药"};

private:
    int32_t onQueuePicked(const ControlEventArgs& args);
    int32_t onDispenseClicked(const ControlEventArgs& args);
    int32_t onConfirmClicked(const ControlEventArgs& args);
    int32_t onCancelClicked(const ControlEventArgs& args);
    int32_t onCloseSheetClicked(const ControlEventArgs& args);
    // The open sheet's stamp and dispense button for a queue status; an unknown status shows no stamp and no button.
    void stampDispensingStatus(const Text& status);
    // The sheet holds nothing of a visit: no herb, recipient, usage, advice or doses.
    void emptySheet();
    // The herbs' grid as high as its rows, the usage and advice lines below it.
    void fitSheet();
    // 发药 and 打印 take presses, and the recipient's boxes typing, only while the sheet shown is the open visit's,
    // whole.
    void takePresses();
    FormHold m_recipientHold{&recipientEdit, &recipientPhoneEdit, &deliveryAddressEdit};
    SheetLookUp m_sheet{host(), pharmacyDetailGrid, "outpatient_3001"};
    // Asks the clinic for the open visit's sheet; until it comes no press acts on the sheet.
    void askForSheet();
    // No visit is open: no prescription is left on the page to dispense, and no queue row is picked.
    void withdrawSheet();
    // The open visit's sheet did not come: the page is left with no prescription on it, and the pharmacist is told,
    // who can pick the visit again.
    void sheetNotRead();
    // A notice given while the pharmacist was on another page, told when the page is shown again.
    Text m_untoldNotice;
    // The dispensing queue asked of the clinic; one whose answer never comes is asked again, or the page says so.
    ListRequest m_queue{host(), "outpatient_3000"};
    void askForQueue();
    // The queue asked for again, the open sheet's stamp following what it shows of the open visit.
    void askForQueueRestampingTheOpenVisit();
    // A dispensing's result is unknown: the confirmation goes, and the queue is asked for again; its reply stamps
    // the open visit with the status it gives, so that a visit the clinic has dispensed offers no second dispensing.
    void showPharmacyList();
    bool m_restampOpenVisit = false;
    // The visit of the dispensing sent last: only its confirmation steps aside when its result is unknown.
    Text m_dispensedVisit;
    // What the dispensing sent last leaves in the queue: once its result is told unknown, the queue asked after it is
    // read for what became of it.
    std::optional<QueuePressOutcome> m_dispensingSent;

    // A dispensing sent and not yet answered, or taken by the clinic: no press sends it again until a sheet's
    // dispensing is asked for anew.
    PressGuard m_dispensing{host(), {&confirmButton}};
};
