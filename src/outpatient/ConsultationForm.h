#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

#include <functional>
#include <utility>
#include <vector>

class PageHost;
struct ConsultationState;
struct LoadedRecord;

// The consultation form apart from its prescription and fee items: the patient's fields, the record modules
// with their draft, the usage instructions, the doctor's advice, the pick-up mode and the delivery address.
class ConsultationForm : public ControlSet
{
public:
    // `formResized` runs after a panel of the form changed its height or was shown or hidden.
    ConsultationForm(ConsultationState& state,
                     ScrollLayoutBoxEx& form,
                     const PageHost& host,
                     std::function<void()> formResized);

    void RegisterActions(ControlActionTable& actions);
    // The page's message box over the dimmed page, sized to its text.
    void ShowOutpatientNotice(const Text& text) { showNotice(text); }
    // Empties every field of the patient's, so that nothing of one patient stays for the next.
    void ClearPatientFields();
    // Refuses fee items while the patient's name, gender, age or phone number is missing (with its message).
    bool PatientReady() const;

    Text Typed(const EditBoxEx& box) const { return box.GetAttribute(EditBoxEx::kText).ToText(); }
    static Text Chosen(const ComboBoxEx& combo) { return combo.GetAttribute(ComboBoxEx::kText).ToText(); }

    // The patient.
    Bound<GroupBoxEx> patientInfoGroup{this, "分组框EX_门诊页面_中间_患者信息区域"};
    Bound<GroupBoxEx> visitKindGroup{this, "分组框EX_门诊_处方_基础信息一"};
    Bound<EditBoxEx> patientNameBox{this, "编辑框EX_门诊_接诊_患者姓名"};
    Bound<ComboBoxEx> patientGenderCombo{this, "组合框EX_门诊_接诊_患者性别"};
    Bound<EditBoxEx> patientAgeBox{this, "编辑框EX_门诊_接诊_患者年龄"};
    Bound<EditBoxEx> patientPhoneBox{this, "编辑框EX_门诊_接诊_患者手机号"};
    Bound<ComboBoxEx> doctorCombo{this, "组合框EX_门诊_接诊_接诊医生"};
    Bound<ComboBoxEx> visitKindCombo{this, "组合框EX_门诊_接诊_初复诊"};
    Bound<ComboBoxEx> paymentKindCombo{this, "组合框EX_门诊_接诊_自费方式"};
    Bound<ComboBoxEx> profileGenderCombo{this, "组合框EX_门诊_管理患者_患者性别"};
    Bound<EditBoxEx> patientWeightBox{this, "编辑框EX_门诊_管理患者_体重"};
    Bound<EditBoxEx> patientOccupationBox{this, "编辑框EX_门诊_管理患者_职业"};
    Bound<ComboBoxEx> patientMaritalCombo{this, "组合框EX_门诊_管理患者_婚姻状态"};
    Bound<EditBoxEx> patientNationalityBox{this, "编辑框EX_门诊_管理患者_民族"};
    Bound<EditBoxEx> patientBloodTypeBox{this, "编辑框EX_门诊_管理患者_血型"};
    Bound<EditBoxEx> patientEmergencyPhoneBox{this, "编辑框EX_门诊_管理患者_工作单位"};
    Bound<EditBoxEx> patientIdCardBox{this, "编辑框EX_门诊_管理患者_身份证"};
    Bound<EditBoxEx> patientAddressBox{this, "编辑框EX_门诊_管理患者_地址"};
    Bound<AdvancedGridEx> patientSearchGrid{this, "高级表格EX_门诊_搜索患者列表"};
    // The record modules.
    Bound<GroupBoxEx> recordArea{this, "分组框EX_门诊页面_中间_病历区域"};
    Bound<GroupBoxEx> recordTitleBar{this, "分组框EX_病历标题"};
    Bound<PictureBoxEx> recordSettingsPicture{this, "图片框EX_门诊_设置_病历信息"};
    Bound<ButtonEx> uploadButton{this, "按钮EX_门诊_处方_设置_上传资料"};
    Bound<AdvancedGridEx> recordModuleGrid{this, "高级表格Ex_门诊_病历信息表"};
    Bound<EditBoxEx> recordModuleEdit{this, "编辑框EX_门诊_输入_病历信息"};
    Bound<GroupBoxEx> symptomPickPanel{this, "分组框Ex_病历辅助输入_主诉"};
    Bound<AdvancedGridEx> symptomPickGrid{this, "高级表格EX_门诊_辅助输入"};
    Bound<ButtonEx> symptomPickCloseButton{this, "按钮Ex_门诊_关闭辅助输入"};
    // Usage, advice, pick-up and delivery.
    Bound<EditBoxEx> decoctionWayBox{this, "编辑框EX_门诊_煎药方法"};
    Bound<ComboBoxEx> dosesPerDayCombo{this, "组合框EX_门诊_服药数量"};
    Bound<ComboBoxEx> timesPerDayCombo{this, "组合框EX_门诊_服药频率"};
    Bound<ComboBoxEx> amountPerTakeCombo{this, "组合框EX_门诊_服药毫升"};
    Bound<ComboBoxEx> whenToTakeCombo{this, "组合框EX_门诊_服药时机"};
    Bound<GroupBoxEx> adviceArea{this, "分组框EX_门诊页面_中间_医嘱事项区域"};
    Bound<ComboBoxEx> adviceCombo{this, "组合框EX_门诊_医嘱事项"};
    Bound<ComboBoxEx> pickupModeCombo{this, "组合框EX_门诊_取药方式"};
    Bound<GroupBoxEx> deliveryGroup{this, "分组框EX_门诊页面_中间_快递信息"};
    Bound<EditBoxEx> addressSearchEdit{this, "编辑框EX_门诊_搜索快递地址"};
    Bound<PictureBoxEx> addressSearchPicture{this, "图片框EX_门诊_搜索地址"};
    Bound<EditBoxEx> recipientBox{this, "编辑框EX_门诊_收件人"};
    Bound<EditBoxEx> recipientPhoneBox{this, "编辑框EX_门诊_收件联系方式"};
    Bound<EditBoxEx> deliveryAddressBox{this, "编辑框EX_门诊_收货地址"};
    Bound<CheckBoxEx> defaultAddressCheck{this, "选择框EX_门诊_设置默认地址"};
    Bound<AdvancedGridEx> addressPickerGrid{this, "高级表格EX_门诊_搜索快递地址表"};
    Bound<LabelEx> bottomSpacer{this, "标签EX_门诊_底部空白区域"};
    // The page's message box over its dimming panel.
    Bound<FilterPanelEx> outpatientMask{this, "滤镜EX_门诊"};
    Bound<GroupBoxEx> consultNoticeBox{this, "信息框_门诊_患者信息不全"};
    Bound<LabelEx> consultNoticeLabel{this, "标签EX_门诊_提示框_提示信息"};
    Bound<ButtonEx> consultNoticeCloseButton{this, "按钮EX_门诊_提示框_关闭一"};

    // No module rows: a visit picked shows none of the last record's texts until its own record has come. The
    // draft is left as it is.
    void ClearModules();
    // After a module's text changed: its row grows with the text and every module goes into the draft.
    void WriteModules();
    // The module rows of the record template (config/Template_medical_record.ini) with the draft's texts; the
    // draft's module list then names exactly these rows.
    void LoadRecordTemplateModules();
    // Whether any module row shows a text.
    bool ModulesHoldText() const;
    // The same after a module was shown or hidden: the modules still shown keep the texts the form shows.
    void ReloadRecordTemplateModules();
    // The module rows of a stored record; the draft takes its module list and texts.
    void LoadRecordModules(const LoadedRecord& record);
    // Closes the symptom panel; the keys go back to the module being written.
    void CloseSymptomPanel();
    // The symptom words of a module ("主诉", "现病史", "望闻问切") in the pick grid; any other leaves it empty.
    void FillSymptomPickLists(const Text& caption);
    static Text TemplatePath();
    // The record-format panel's check boxes, with the template section each one switches.
    Bound<CheckBoxEx> formatComplaintCheck{this, "选择框EX_病历格式_主诉"};
    Bound<CheckBoxEx> formatFormulaCheck{this, "选择框EX_病历格式_方药"};
    Bound<CheckBoxEx> formatTreatmentCheck{this, "选择框EX_病历格式_治法"};
    Bound<CheckBoxEx> formatPatternCheck{this, "选择框EX_病历格式_辨证"};
    Bound<CheckBoxEx> formatDiagnosisCheck{this, "选择框EX_病历格式_诊断"};
    Bound<CheckBoxEx> formatPastCheck{this, "选择框EX_病历格式_既往史"};
    Bound<CheckBoxEx> formatPresentCheck{this, "选择框EX_病历格式_现病史"};
    Bound<CheckBoxEx> formatAllergyCheck{this, "选择框EX_病历格式_过敏史"};
    Bound<CheckBoxEx> formatOnsetCheck{this, "选择框EX_病历格式_发病日期"};
    Bound<CheckBoxEx> formatLookCheck{this, "选择框EX_病历格式_望闻问切"};

private:
    void resetModuleGrid();
    // Writes every module the form shows, with the module list, into the open visit's draft; a draft that fails is
    // told.
    void draftShownModules();
    void layOutTemplateModules(const std::vector<std::pair<Text, Text>>& shown);
    int32_t fitModuleRow(int32_t row, const Text& text);
    void finishModuleGrid(int32_t total);
    void showNotice(const Text& text);
    void placePatientSearch(const EditBoxEx& box);
    void placeSymptomPanel(int32_t row);
    int32_t rowsHeight(int32_t lastRow) const;
    int32_t onNameChanged(const ControlEventArgs& args);
    int32_t onPhoneChanged(const ControlEventArgs& args);
    int32_t onModuleChanged(const ControlEventArgs& args);
    int32_t onModuleKey(const ControlEventArgs& args);
    void focusModuleEditor();
    int32_t onAddressSearchChanged(const ControlEventArgs& args);
    int32_t onModuleClicked(const ControlEventArgs& args);
    int32_t onSymptomPicked(const ControlEventArgs& args);
    int32_t onPickupModeChosen(const ControlEventArgs& args);
    int32_t onDoctorClicked(const ControlEventArgs& args);
    int32_t onDoctorChosen(const ControlEventArgs& args);
    int32_t onDefaultAddressChanged(const ControlEventArgs& args);

    ConsultationState& m_state;
    ScrollLayoutBoxEx& m_form;
    const PageHost& m_host;
    std::function<void()> m_formResized;
};
