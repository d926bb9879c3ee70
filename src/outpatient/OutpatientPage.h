#pragma once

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
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

#include <chrono>

class ServerReply;

// Page 1: the waiting list, the consultation form (record modules, prescription, fee items, patient fields)
// with its pick lists, and the right column (visit history, record images).
class OutpatientPage : public Page
{
public:
    explicit OutpatientPage(PageHost& host);
    ~OutpatientPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterHandOvers(ReplyTable& handOvers) override;
    void Build() override;
    // An open consultation is saved to the server before the client stops.
    void BeforeClose() override;
    void WriteValues(ObjectStream& stream) const override;
    void ReadValues(ObjectStream& stream) override;
    void CopyValuesFrom(const Page& source) override;

    // The finished consultation, "outpatient_1007", which the dispatcher hands over by its outcome.
    void ShowConsultationFinished(const ServerReply& reply);

    // The open consultation's texts, as its saves send them.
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
    // How long the closing save may take to reach the server before the client stops.
    static constexpr std::chrono::milliseconds kClosingSaveFlush{3000};

    // The open visit's medical-record number (empty when none) and its patient's id.
    Text currentRecordNumber;
    Text currentPatientId;

    // The consultation form and its operation area.
    Bound<ScrollLayoutBoxEx> outpatientScrollBox{this, "滚动布局框EX_门诊_中间布局"};
    Bound<GroupBoxEx> consultationActionBar{this, "分组框EX_门诊_中间_操作区域"};
    Bound<ButtonEx> finishConsultationButton{this, "按钮EX_门诊_完成接诊"};
    Bound<ButtonEx> consultationOpenButton{this, "按钮EX_门诊_保存退出接诊"};
    Bound<ButtonEx> deleteVisitButton{this, "按钮EX_门诊_删除患者"};
    Bound<ButtonEx> backToWaitingButton{this, "按钮EX_门诊_修改"};
    Bound<EditBoxEx> consultationTotalBox{this, "编辑框EX_门诊_接诊_收费金额"};
    Bound<FilterPanelEx> scrollRelayPanel{this, "滤镜EX_门诊_遮挡处方"};
    Bound<LabelEx> outpatientHintLabel{this, "标签EX_门诊_提示中间布局"};
    Bound<GroupBoxEx> decoctionChoicePanel{this, "分组框EX_门诊_煎法选择"};
    Bound<AdvancedGridEx> recordModuleGrid{this, "高级表格Ex_门诊_病历信息表"};
    Bound<EditBoxEx> recordModuleInputBox{this, "编辑框EX_门诊_输入_病历信息"};
    Bound<AdvancedGridEx> consultItemGrid{this, "高级表格EX_门诊_诊疗项目表"};
    Bound<AdvancedGridEx> prescriptionGrid{this, "高级表格EX_门诊_中药处方"};
    Bound<EditBoxEx> prescriptionInputBox{this, "编辑框EX_门诊_输入_中药处方"};
    Bound<LabelEx> prescriptionTotalLabel{this, "标签EX_门诊_处方总金额"};
    // The patient's fields.
    Bound<EditBoxEx> patientNameBox{this, "编辑框EX_门诊_接诊_患者姓名"};
    Bound<ComboBoxEx> patientGenderCombo{this, "组合框EX_门诊_接诊_患者性别"};
    Bound<EditBoxEx> patientAgeBox{this, "编辑框EX_门诊_接诊_患者年龄"};
    Bound<EditBoxEx> patientPhoneBox{this, "编辑框EX_门诊_接诊_患者手机号"};
    Bound<ComboBoxEx> doctorCombo{this, "组合框EX_门诊_接诊_接诊医生"};
    Bound<EditBoxEx> patientWeightBox{this, "编辑框EX_门诊_管理患者_体重"};
    Bound<EditBoxEx> patientOccupationBox{this, "编辑框EX_门诊_管理患者_职业"};
    Bound<ComboBoxEx> patientMaritalCombo{this, "组合框EX_门诊_管理患者_婚姻状态"};
    Bound<EditBoxEx> patientNationalityBox{this, "编辑框EX_门诊_管理患者_民族"};
    Bound<EditBoxEx> patientBloodTypeBox{this, "编辑框EX_门诊_管理患者_血型"};
    Bound<EditBoxEx> patientEmergencyPhoneBox{this, "编辑框EX_门诊_管理患者_工作单位"};
    Bound<EditBoxEx> patientIdCardBox{this, "编辑框EX_门诊_管理患者_身份证"};
    Bound<EditBoxEx> patientAddressBox{this, "编辑框EX_门诊_管理患者_地址"};
    // The status stamps of the open record.
    Bound<PictureBoxEx> awaitingPaymentStamp{this, "图片框EX_门诊_待收费"};
    Bound<PictureBoxEx> inConsultationStamp{this, "图片框EX_门诊_正在接诊"};
    Bound<PictureBoxEx> paidStamp{this, "图片框EX_门诊_已收费"};
    Bound<PictureBoxEx> arrearsStamp{this, "图片框EX_门诊_欠费"};
    Bound<PictureBoxEx> dispensedStamp{this, "图片框EX_门诊_已发药"};
    // The waiting list and the right column.
    Bound<AdvancedGridEx> waitingListGrid{this, "高级表格Ex_门诊_待诊表"};
    Bound<ToolBarEx> outpatientSubNavBar{this, "工具条EX_门诊_辅助导航"};
    Bound<TabPanelEx> outpatientSubPages{this, "选择夹EX_门诊_右侧夹"};
    Bound<TreeListEx> visitHistoryTree{this, "树形列表框EX_门诊_病历列表"};
    Bound<AdvancedGridEx> recordImageGrid{this, "高级表格Ex_病历图像表"};
    // The settings panels and the pick lists.
    Bound<GroupBoxEx> recordFormatPanel{this, "分组框EX_门诊_设置_病历信息"};
    Bound<GroupBoxEx> patientEditPanel{this, "分组框EX_门诊_设置_患者信息"};
    Bound<AdvancedGridEx> patientSearchGrid{this, "高级表格EX_门诊_搜索患者列表"};
    Bound<AdvancedGridEx> herbPickerGrid{this, "高级表格EX_门诊_搜索药品表"};
    Bound<AdvancedGridEx> chargeItemPickerGrid{this, "高级表格EX_门诊_搜索诊疗项目表"};
    Bound<AdvancedGridEx> addressPickerGrid{this, "高级表格EX_门诊_搜索快递地址表"};
    Bound<GroupBoxEx> complaintQuickInputPanel{this, "分组框Ex_病历辅助输入_主诉"};
    Bound<AdvancedGridEx> symptomPickGrid{this, "高级表格EX_门诊_辅助输入"};

private:
    int32_t relayCoverScroll(const ControlEventArgs& args);
    int32_t closePopups(const ControlEventArgs& args);
    void buildListTemplates();
    void buildRecordImageList();
    // Sends the open consultation's save; false when it could not be delivered.
    bool saveOpenConsultation();
};
