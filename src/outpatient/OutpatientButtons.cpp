// The outpatient page's buttons: receiving a patient, the herbal prescription, finishing a visit with its
// checks and confirmation, sending it back to waiting, saving and leaving, deleting, and the panels' close
// buttons; the record-format panel, the right column's sub-navigation and the form's focus rules.
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/TypedAmount.h"
#include "core/replies/OutpatientVisits.h"
#include "outpatient/OutpatientPage.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"

#include <array>
#include <chrono>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

// The part of `text` after `left` up to the next `right`; empty when `left` is missing.
Text between(const Text& text, const Text& left, const Text& right)
{
    const size_t start = text.Find(left);
    if (start == Text::npos) {
        return Text();
    }
    const size_t from = start + left.Length();
    const size_t end = text.Find(right, from);
    return text.Mid(from, end == Text::npos ? Text::npos : end - from);
}

// Only the first button confirms: "取消", and a box closed without any button, never do.
bool confirmed(const char* text)
{
    return MessageBox::Show(Text("门诊操作"), Text(text), Text("确认&&取消")) == 0;
}

} // namespace

OutpatientPage::ConsultationTexts OutpatientPage::consultationTexts(const Text& feeStamp)
{
    // The prescription goes as its tiles show it: a herb name typed and not taken is none.
    prescription.LeaveHerbTile();
    ConsultationTexts texts;
    texts.patient = BuildPatientJson(
        consultation.currentPatientId,
        textOf(form.patientNameBox, EditBoxEx::kText),
        ConsultationForm::Chosen(form.patientGenderCombo) == Text("性别")
            ? Text("性别")
            : Text::FromInt(
                static_cast<int32_t>(form.patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt())),
        TypedAmount::Value(textOf(form.patientAgeBox, EditBoxEx::kText)),
        textOf(form.patientPhoneBox, EditBoxEx::kText),
        textOf(form.patientWeightBox, EditBoxEx::kText),
        textOf(form.patientOccupationBox, EditBoxEx::kText),
        Text::FromInt(static_cast<int32_t>(form.patientMaritalCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt())),
        textOf(form.patientNationalityBox, EditBoxEx::kText),
        textOf(form.patientBloodTypeBox, EditBoxEx::kText),
        textOf(form.patientEmergencyPhoneBox, EditBoxEx::kText),
        textOf(form.patientIdCardBox, EditBoxEx::kText),
        textOf(form.patientAddressBox, EditBoxEx::kText),
        textOf(form.doctorCombo, ComboBoxEx::kText));
    texts.prescriptionAmount =
        between(textOf(prescription.prescriptionTotalLabel, LabelEx::kText), Text("¥  "), Text(" 元"));
    texts.record = recordJsonStamped(feeStamp);
    texts.chargeAmount = textOf(consultationTotalBox, EditBoxEx::kText);
    return texts;
}

OutpatientPage::ConsultationTexts OutpatientPage::sendConsultationSave()
{
    ConsultationTexts texts = consultationTexts(feeStampNow());
    Request_outpatient_1009(consultation.currentRecordNumber,
                            texts.record,
                            texts.patient,
                            texts.chargeAmount,
                            Text(),
                            texts.prescriptionAmount);
    return texts;
}

Text OutpatientPage::formAsItStands()
{
    // Every fee item stamped alike: two readings of one form differ only where the form does.
    const ConsultationTexts texts = consultationTexts(Text("0"));
    return texts.patient + "\n" + texts.record + "\n" + texts.chargeAmount + "\n" + texts.prescriptionAmount;
}

bool OutpatientPage::changedSinceLoaded()
{
    return m_formAsLoaded.IsEmpty() || formAsItStands() != m_formAsLoaded;
}

// Saved only when the person has changed it since it was opened: a form left as its record laid it out would write
// that record over what another desk has stored since.
void OutpatientPage::closeOpenVisit()
{
    if (openRecordShown() && finishConsultationButton.GetVisual() && changedSinceLoaded()) {
        sendConsultationSave();
    }
    ResetConsultationForm();
}

void OutpatientPage::askWaitingList(bool frozen)
{
    std::function<void()> release;
    if (frozen) {
        waitingListGrid.LockUpdate();
        release = [this] { thawWaitingList(); };
    }
    m_waitingList.Ask([] { Request_outpatient_1001(); }, std::move(release));
}

void OutpatientPage::endReceiveHold()
{
    if (m_receiveHold) {
        m_receiveHold = false;
        thawWaitingList();
    }
}

void OutpatientPage::thawWaitingList()
{
    waitingListGrid.UnlockUpdate();
    if (waitingListGrid.LockCount() == 0) {
        m_waitingRowsDrawn = true;
    }
}

namespace {

constexpr int32_t kCheckState = 8;

struct FormatBox
{
    CheckBoxEx* box;
    const char* section;
};

// The ten boxes in the order both the panel and the click visit them, each with the template section it
// switches (the box captioned "辩证" switches the section "辨证").
std::array<FormatBox, 10> formatBoxes(ConsultationForm& form)
{
    return {{{&form.formatComplaintCheck, "主诉"},
             {&form.formatFormulaCheck, "方药"},
             {&form.formatTreatmentCheck, "治法"},
             {&form.formatPatternCheck, "辨证"},
             {&form.formatDiagnosisCheck, "诊断"},
             {&form.formatPastCheck, "既往史"},
             {&form.formatPresentCheck, "现病史"},
             {&form.formatAllergyCheck, "过敏史"},
             {&form.formatOnsetCheck, "发病日期"},
             {&form.formatLookCheck, "望闻问切"}}};
}

} // namespace

void OutpatientPage::registerButtons(ControlActionTable& actions)
{
    using K = ControlEventKind;
    using P = OutpatientPage;
    actions.Add(K::ButtonClicked, receiveButton, this, &P::onReceive);
    actions.Add(K::ButtonClicked, prescription.newPrescriptionButton, this, &P::onNewPrescription);
    actions.Add(K::ButtonClicked, prescription.prescriptionTemplateButton, [this](const ControlEventArgs&) {
        host().OpenTemplateLibrary();
        return 0;
    });
    actions.Add(K::ButtonClicked, finishConsultationButton, this, &P::onFinish);
    actions.Add(K::ButtonClicked, finishConfirmButton, this, &P::onFinishConfirmed);
    actions.Add(K::ButtonClicked, finishCancelButton, [this](const ControlEventArgs&) {
        form.outpatientMask.SetVisual(false);
        finishConfirmBox.SetVisual(false);
        return 0;
    });
    // The upload code is put into the window by the reply to the request.
    actions.Add(K::ButtonClicked, form.uploadButton, [this](const ControlEventArgs&) {
        images.AskUploadCode();
        return 0;
    });
    actions.Add(K::ButtonClicked, uploadCloseButton, [this](const ControlEventArgs&) {
        uploadWindow.SetVisual(false);
        return 0;
    });
    actions.Add(K::ButtonClicked, backToWaitingButton, this, &P::onBackToWaiting);
    actions.Add(K::ButtonClicked, consultationOpenButton, this, &P::onSaveAndLeave);
    actions.Add(K::ButtonClicked, deleteVisitButton, this, &P::onDeleteVisit);
    actions.Add(K::ButtonClicked, patientEditCloseButton, [this](const ControlEventArgs&) {
        patientEditPanel.SetRect(0, 0, 0, 0);
        patientEditPanel.SetVisual(false);
        return 0;
    });
    actions.Add(K::ButtonClicked, recordFormatCloseButton, [this](const ControlEventArgs&) {
        recordFormatPanel.SetRect(0, 0, 0, 0);
        return 0;
    });
    actions.Add(K::ButtonClicked, form.symptomPickCloseButton, [this](const ControlEventArgs&) {
        form.CloseSymptomPanel();
        return 0;
    });
    actions.Add(K::PictureBoxClicked, form.recordSettingsPicture, [this](const ControlEventArgs&) {
        ToggleRecordFormatPanel();
        return 0;
    });
    // A module's choice is stored at once and the open record's modules are laid out again from the template.
    for (const FormatBox& entry : formatBoxes(form)) {
        actions.Add(K::CheckBoxClicked, *entry.box, [this, entry](const ControlEventArgs&) {
            const Text state =
                Text::FromInt(static_cast<int32_t>(entry.box->GetAttribute(CheckBoxEx::kStateRead).ToInt()));
            IniFile::Write(ConsultationForm::TemplatePath(), Text(entry.section), Text("state"), state);
            form.ReloadRecordTemplateModules();
            return 0;
        });
    }
    actions.Add(K::GridItemSelected, waitingListGrid, this, &P::onWaitingListPicked);
    actions.Add(K::ToolBarButtonSelected, outpatientSubNavBar, this, &P::onSubNavigation);
}

// A new visit for the chosen doctor; the list stays frozen until the list reply that follows refills it. The visit
// open in the form is saved as it stands and closed first, as a pick of another row does: its reply resets the
// patient fields, which must never be read as the open visit's. Every press makes a visit, but the second click of a
// double click is no press of its own, however soon the clinic answered the first and the list showed its visit: a
// press within the system's double-click interval of the last press that went.
int32_t OutpatientPage::onReceive(const ControlEventArgs& /*args*/)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_receiving.Busy() || now - m_receivedAt < ButtonEx::DoubleClickInterval()) {
        return 0;
    }
    if (!m_receiving.Begin("outpatient_1000")) {
        return 0;
    }
    m_receivedAt = now;
    const Text doctor = textOf(form.doctorCombo, ComboBoxEx::kText);
    std::vector<Text> listed;
    for (size_t row = 0; row < visitRows.size(); ++row) {
        listed.push_back(ParseVisitEntry(visitRows.Get(row)).recordNumber);
    }
    m_receiveSent = VisitPressOutcome::NewVisit(doctor, std::move(listed));
    if (!consultation.currentRecordNumber.IsEmpty()) {
        closeOpenVisit();
    }
    consultation.currentPatientId = Text();
    scrollRelayPanel.SetVisual(false);
    outpatientHintLabel.SetVisual(true);
    // The list stays frozen until the list the reply asks for has come (or the new visit's result is unknown).
    endReceiveHold();
    waitingListGrid.LockUpdate();
    m_receiveHold = true;
    Request_outpatient_1000(doctor);
    return 0;
}

int32_t OutpatientPage::onNewPrescription(const ControlEventArgs& /*args*/)
{
    if (prescription.prescriptionArea.GetHeight() == 50) {
        prescription.ResetPrescriptionGrid();
        prescription.ResetHerbPickerGrid();
        return 0;
    }
    Notification::PopUp(prescription.prescriptionArea,
                        Text("门诊操作"),
                        Text("已经有中药处方模版，请勿重复添加"),
                        Text("确定&&取消"),
                        1,
                        1500);
    return 0;
}

// The checks of a finish, then the confirmation; nothing is sent before "确认完诊".
int32_t OutpatientPage::onFinish(const ControlEventArgs& /*args*/)
{
    if (m_barPress.Busy()) {
        return 0;
    }
    // A visit just picked is finished once its record is in the form, never with the modules still shown before.
    if (!openRecordShown()) {
        return 0;
    }
    // The visit is finished as the form stands: a fee search left open is no item and closes, and so does a herb
    // name typed and not taken.
    fees.CloseEntry();
    prescription.LeaveHerbTile();
    const Text name = textOf(form.patientNameBox, EditBoxEx::kText);
    // The age goes without the blanks around it: blanks alone are no age.
    const Text age = textOf(form.patientAgeBox, EditBoxEx::kText).Trimmed();
    const Text phone = textOf(form.patientPhoneBox, EditBoxEx::kText);
    const bool noGender = form.patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt() == -1;
    if (name.IsEmpty() || age.IsEmpty() || phone.IsEmpty() || noGender || name == Text("姓名") || age == Text("年龄")
        || phone == Text("手机号")) {
        form.ShowOutpatientNotice(Text("患者信息不全，请核实患者信息(姓名、性别、年龄、手机号)"));
        return 0;
    }
    if (textOf(form.doctorCombo, ComboBoxEx::kText).IsEmpty()) {
        form.ShowOutpatientNotice(
            Text("暂无接诊医生，请先设置接诊医生（接诊医生请到[管理]—[诊所管理]—[成员管理]中操作）！"));
        return 0;
    }
    bool hasComplaint = false;
    bool hasDiagnosis = false;
    Text complaint;
    Text diagnosis;
    const AdvancedGridEx& grid = form.recordModuleGrid;
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        const Text caption = ControlGetElementData_Text(grid, kCellElement, row, 0, 0);
        const Text text = ControlGetElementData_Text(grid, kCellElement, row, 1, 0);
        if (caption == Text("主诉")) {
            hasComplaint = true;
            complaint = text;
        } else if (caption == Text("诊断")) {
            hasDiagnosis = true;
            diagnosis = text;
        }
    }
    const char* refusal = nullptr;
    if (!hasComplaint) {
        refusal = "病历信息必须输入 [主诉]，请在病历列表右上角（•••）添加主诉字段";
    } else if (!hasDiagnosis) {
        refusal = "病历信息必须输入 [诊断]，请在病历列表右上角（•••）添加诊断字段";
    } else if (complaint.IsEmpty()) {
        refusal = "主诉内容不能为空，请先补充病历信息！";
    } else if (diagnosis.IsEmpty()) {
        refusal = "诊断内容不能为空，请先补充病历信息！";
    }
    if (refusal != nullptr) {
        form.ShowOutpatientNotice(Text(refusal));
        return 0;
    }
    form.outpatientMask.SetVisual(true);
    finishConfirmBox.SetRect((host().ScreenWidth() - 410) / 2, (host().ScreenHeight() - 305) / 2 - 100, 450, 305);
    finishConfirmBox.SetVisual(true);
    finishPatientLabel.SetAttribute(LabelEx::kText, name);
    finishAmountLabel.SetAttribute(LabelEx::kText, Text("¥ ") + textOf(consultationTotalBox, EditBoxEx::kText));
    finishDiagnosisLabel.SetAttribute(LabelEx::kText, diagnosis);
    return 0;
}

int32_t OutpatientPage::onFinishConfirmed(const ControlEventArgs& /*args*/)
{
    form.outpatientMask.SetVisual(false);
    finishConfirmBox.SetVisual(false);
    if (m_barPress.Busy() || !m_barPress.Begin("outpatient_1007", consultation.currentRecordNumber)) {
        return 0;
    }
    const ConsultationTexts texts = consultationTexts(feeStampNow());
    Request_outpatient_1007(consultation.currentRecordNumber,
                            texts.record,
                            texts.patient,
                            texts.chargeAmount,
                            Text(),
                            texts.prescriptionAmount);
    m_barSent = VisitPressOutcome::OnVisit("outpatient_1007", consultation.currentRecordNumber);
    holdForm("正在完成接诊，请稍后......");
    return 0;
}

// What was sent is what stays shown: the pick lists close, the form takes no typing and no new line, and the
// page's notice says what it waits for.
void OutpatientPage::holdForm(const char* waiting)
{
    for (ExuiControl* panel : std::initializer_list<ExuiControl*>{&prescription.decoctionPanel,
                                                                  &prescription.herbPickerGrid,
                                                                  &form.addressPickerGrid,
                                                                  &fees.itemPickerGrid,
                                                                  &form.symptomPickPanel,
                                                                  &form.patientSearchGrid}) {
        panel->SetVisual(false);
    }
    m_formHold.Hold();
    host().ShowNotice(Text(waiting), 20);
}

void OutpatientPage::letFormGo()
{
    if (!m_formHold.Held()) {
        return;
    }
    m_formHold.LetGo();
    host().FadeOutNotice(20, 0);
}

int32_t OutpatientPage::onBackToWaiting(const ControlEventArgs& /*args*/)
{
    if (m_barPress.Busy() || !openRecordShown() || !confirmed("是否将当前病历修改成待诊状态？")) {
        return 0;
    }
    if (!m_barPress.Begin("outpatient_1010", consultation.currentRecordNumber)) {
        return 0;
    }
    Request_outpatient_1010(consultation.currentRecordNumber);
    m_barSent = VisitPressOutcome::OnVisit("outpatient_1010", consultation.currentRecordNumber);
    holdForm("正在将病历改回待诊，请稍后......");
    return 0;
}

// Only a visit whose record the form shows is saved: one picked whose record has not come has nothing to send.
// No reply to the save is read: the list asked for after it comes once the clinic has stored it, and the visit
// closes then; until then the form shows what was sent.
int32_t OutpatientPage::onSaveAndLeave(const ControlEventArgs& /*args*/)
{
    if (m_barPress.Busy() || !openRecordShown() || !confirmed("是否结束对当前患者的就诊服务？（数据将会保存）")) {
        return 0;
    }
    if (!m_barPress.Begin("outpatient_1009", consultation.currentRecordNumber)) {
        return 0;
    }
    m_savedAfter = RequestsInFlight::OnTheConnection().LastId();
    const ConsultationTexts texts = sendConsultationSave();
    // What its row shows of the save: the patient's and the doctor's fields, as sent and as listed now.
    JsonObject patient;
    patient.Parse(texts.patient);
    const VisitPressOutcome::RowFields sent{patient.GetString("name"),
                                            patient.GetString("age"),
                                            patient.GetString("phone_number"),
                                            patient.GetString("doctor")};
    VisitPressOutcome::RowFields listed;
    for (size_t row = 0; row < visitRows.size(); ++row) {
        const VisitEntry entry = ParseVisitEntry(visitRows.Get(row));
        if (entry.recordNumber == consultation.currentRecordNumber) {
            listed = {entry.name, entry.age, entry.phoneNumber, entry.doctor};
        }
    }
    m_barSent = VisitPressOutcome::Save(consultation.currentRecordNumber, sent, listed);
    holdForm("正在保存病历，请稍后......");
    askWaitingList(false);
    return 0;
}

int32_t OutpatientPage::onDeleteVisit(const ControlEventArgs& /*args*/)
{
    if (m_barPress.Busy()) {
        return 0;
    }
    if (consultation.currentRecordNumber.IsEmpty()) {
        MessageBox::Show(Text(), Text("请先选择要删除的患者（未查询到病历编号）"), Text("确认"));
        return 0;
    }
    // A visit is deleted as the form shows it, once its record has come.
    if (recordLoading() || !confirmed("您是否要删除当前就诊记录？（删除后无法恢复）")) {
        return 0;
    }
    if (!m_barPress.Begin("outpatient_1003", consultation.currentRecordNumber)) {
        return 0;
    }
    Request_outpatient_1003(consultation.currentRecordNumber);
    m_barSent = VisitPressOutcome::OnVisit("outpatient_1003", consultation.currentRecordNumber);
    ResetConsultationForm();
    return 0;
}

// --- the record-format panel ------------------------------------------------------------------------------------

void OutpatientPage::ToggleRecordFormatPanel()
{
    if (recordFormatPanel.GetWidth() != 0) {
        recordFormatPanel.SetRect(0, 0, 0, 0);
        recordFormatPanel.SetVisual(false);
        return;
    }
    recordFormatPanel.SetRect(form.recordSettingsPicture.GetWindowLeft() + form.recordSettingsPicture.GetWidth() - 336,
                              form.recordArea.GetWindowTop() - 30,
                              345,
                              200);
    for (const FormatBox& entry : formatBoxes(form)) {
        if (IniFile::Read(ConsultationForm::TemplatePath(), Text(entry.section), Text("state"), Text()) == Text("1")) {
            entry.box->SetAttribute(kCheckState, 1);
        }
    }
    recordFormatPanel.SetVisual(true);
}

// --- the right column's sub-navigation --------------------------------------------------------------------------

int32_t OutpatientPage::onSubNavigation(const ControlEventArgs& args)
{
    const int32_t index = args.values[0];
    SelectBarItem(outpatientSubNavBar, index, BarMarking::Selection);
    outpatientSubPages.SetAttribute(TabPanelEx::kCurrentPage, index);
    if (index == 3) {
        images.FillRecordImageGrid();
    }
    return 0;
}

// --- focus and placeholders -------------------------------------------------------------------------------------

void OutpatientPage::registerFocus(ControlActionTable& actions)
{
    using K = ControlEventKind;
    actions.Add(K::LabelClicked, waitingSearchHint, [this](const ControlEventArgs&) {
        waitingSearchHint.SetVisual(false);
        waitingSearchBox.SetFocus();
        waitingSearchBox.SetInsertCursor(0);
        return 0;
    });
    actions.Add(K::EditBoxFocusChanged, waitingSearchBox, [this](const ControlEventArgs& args) {
        if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
            waitingSearchHint.SetVisual(false);
        } else if (args.values[0] == ExuiCommonEvent::kFocusLost
                   && textOf(waitingSearchBox, EditBoxEx::kText).IsEmpty()) {
            waitingSearchHint.SetVisual(true);
        }
        return 0;
    });

    // Only one floating box of the form is open at a time, and the pick lists of the others close with them.
    struct Floating
    {
        EditBoxEx* box;
        std::vector<ExuiControl*> hidden;
        bool clearsModuleRow;
    };
    const Floating floating[] = {
        {&form.recordModuleEdit,
         {&patientEditPanel,
          &prescription.herbEntryEdit,
          &fees.itemEntryEdit,
          &prescription.herbPickerGrid,
          &fees.itemPickerGrid,
          &prescription.decoctionPanel,
          &form.patientSearchGrid},
         false},
        {&fees.itemEntryEdit,
         {&prescription.decoctionPanel,
          &prescription.herbPickerGrid,
          &form.recordModuleEdit,
          &prescription.herbEntryEdit},
         true},
        {&prescription.herbEntryEdit,
         {&prescription.decoctionPanel,
          &prescription.herbPickerGrid,
          &fees.itemPickerGrid,
          &form.recordModuleEdit,
          &fees.itemEntryEdit},
         true},
    };
    for (const Floating& entry : floating) {
        actions.Add(K::EditBoxFocusChanged, *entry.box, [this, entry](const ControlEventArgs& args) {
            if (args.values[0] != ExuiCommonEvent::kFocusReceived) {
                return 0;
            }
            // The herb tile being named is left as it stands in the prescription.
            if (entry.box != &prescription.herbEntryEdit) {
                prescription.LeaveHerbTile();
            }
            for (ExuiControl* control : entry.hidden) {
                control->SetVisual(false);
            }
            if (entry.clearsModuleRow) {
                form.recordModuleGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
            }
            return 0;
        });
    }

    // An empty patient box shows its placeholder; entering a box that shows it empties it.
    const std::pair<EditBoxEx*, const char*> placeholders[] = {
        {&form.patientNameBox, "匿名患者"}, {&form.patientPhoneBox, "手机号"}, {&form.patientAgeBox, "年龄"}};
    for (const auto& entry : placeholders) {
        EditBoxEx* box = entry.first;
        const char* placeholder = entry.second;
        actions.Add(K::EditBoxFocusChanged, *box, [box, placeholder](const ControlEventArgs& args) {
            const Text text = textOf(*box, EditBoxEx::kText);
            if (args.values[0] == ExuiCommonEvent::kFocusReceived && text == Text(placeholder)) {
                box->SetAttribute(EditBoxEx::kText, Text());
            } else if (args.values[0] == ExuiCommonEvent::kFocusLost && text.IsEmpty()) {
                box->SetAttribute(EditBoxEx::kText, Text(placeholder));
            }
            return 0;
        });
    }
}
