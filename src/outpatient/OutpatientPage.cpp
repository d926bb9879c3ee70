#include "outpatient/OutpatientPage.h"

#include "common/JsonObject.h"
#include "common/ObjectStream.h"
#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "shell/api/PageGeometry.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/ReplyTable.h"

#include <initializer_list>

using namespace PageTemplates;

namespace {

// The in-grid input boxes of the consultation form: the kit's style flag for a box laid over a cell.
constexpr int32_t kEditBoxStyle = 10;
constexpr int32_t kInCellInputStyle = 0x20000;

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

} // namespace

OutpatientPage::OutpatientPage(PageHost& host)
    : Page(host, 1)
{}

OutpatientPage::~OutpatientPage() = default;

void OutpatientPage::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::FilterPanelValue, scrollRelayPanel, this, &OutpatientPage::relayCoverScroll);
    actions.Add(ControlEventKind::ScrollBoxOwnEvent, outpatientScrollBox, this, &OutpatientPage::closePopups);
}

void OutpatientPage::RegisterHandOvers(ReplyTable& handOvers)
{
    handOvers.Add("ShowConsultationFinished", this, &OutpatientPage::ShowConsultationFinished);
}

// The cover takes the wheel itself; the form below it scrolls by the same amount.
int32_t OutpatientPage::relayCoverScroll(const ControlEventArgs& args)
{
    outpatientScrollBox.SendMessage(ScrollLayoutBoxEx::kMessageScroll, 0, -args.values[2], 0, 1);
    return 0;
}

// A click on the consultation form's own body closes its pick lists and pop-up panels, but only while a visit
// is open on the outpatient page of a logged-in user.
int32_t OutpatientPage::closePopups(const ControlEventArgs& /*args*/)
{
    if (host().CurrentPage() != Index() || LoginSession::loggedIn != 1 || outpatientHintLabel.GetVisual()) {
        return 0;
    }
    for (ExuiControl* panel : std::initializer_list<ExuiControl*>{&decoctionChoicePanel,
                                                                  &herbPickerGrid,
                                                                  &addressPickerGrid,
                                                                  &chargeItemPickerGrid,
                                                                  &complaintQuickInputPanel}) {
        panel->SetVisual(false);
    }
    return 0;
}

void OutpatientPage::Build()
{
    recordModuleInputBox.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    prescriptionInputBox.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    for (ExuiControl* control :
         std::initializer_list<ExuiControl*>{&recordFormatPanel, &patientEditPanel, &patientSearchGrid}) {
        control->SetRect(0, 0, 0, 0);
        control->SetVisual(false);
    }

    FillBar(outpatientSubNavBar,
            fontYaHei16,
            kGrey,
            {{"历史病历", kOutpatientCell},
             {"Vantiro智脑", kOutpatientCell},
             {"网诊会话", kOutpatientCell},
             {"影像资料", kOutpatientCell}});
    outpatientSubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);

    ApplyStyles({
        {&recordModuleGrid, 7, kAsLaidOut},
        {&consultItemGrid, 7, 17},
        {&prescriptionGrid, 7, 1},
        {&waitingListGrid, 1, 1},
        {&patientSearchGrid, 3, 1},
        {&herbPickerGrid, 3, 1},
        {&chargeItemPickerGrid, 3, 1},
        {&addressPickerGrid, 3, 1},
        {&symptomPickGrid, kAsLaidOut, 1},
    });
    visitHistoryTree.SetAttribute(TreeListEx::kAttributeDisplayStyle, 1);
    // The consultation form's handlers size and place the in-grid input boxes when they use them.
    prescriptionInputBox.SetWidth(0);
    recordModuleInputBox.SetWidth(0);
    buildListTemplates();
}

void OutpatientPage::buildListTemplates()
{
    BuildCardList(waitingListGrid,
                  {{{5, 90, &fontYaHei18, kLeftMiddle},
                    {95, 50, &fontYaHei16, kLeftMiddle},
                    {145, 90, &fontYaHei16, kCentre},
                    {230, 75, &fontYaHei14, kRightMiddle}}});

    // The first and the last column are hidden; the replies still write a value into them.
    const auto search = PageGeometry::PatientSearchColumns();
    BuildPickList(patientSearchGrid,
                  {{"患者ID", search[0], kLeftMiddle},
                   {"患者姓名", search[1], kLeftMiddle},
                   {"性别", search[2], kLeftMiddle},
                   {"年龄", search[3], kLeftMiddle},
                   {"联系方式", search[4], kLeftMiddle},
                   {"地址", search[5], kLeftMiddle},
                   {"", search[6], kLeftMiddle}});

    const auto items = PageGeometry::ChargeItemPickerColumns(host().ScreenWidth());
    BuildPickList(chargeItemPickerGrid,
                  {{"项目名称", items[0], kLeftMiddle},
                   {"销售价格", items[1], kCentre},
                   {"销售单位", items[2], kCentre},
                   {"充值数量", items[3], kRightMiddle},
                   {"赠送数量", items[4], kRightMiddle},
                   {"扣费数量", items[5], kRightMiddle}});

    const auto addresses = PageGeometry::AddressPickerColumns(host().ScreenWidth());
    BuildPickList(addressPickerGrid,
                  {{"序号", addresses[0], kCentre},
                   {"收件人", addresses[1], kLeftMiddle},
                   {"联系电话", addresses[2], kLeftMiddle},
                   {"详细地址", addresses[3], kLeftMiddle},
                   {"地址ID", addresses[4], kLeftMiddle}});

    buildRecordImageList();
}

void OutpatientPage::buildRecordImageList()
{
    // One image card per row: background, the image, a top bar, a small icon and the download button.
    constexpr int32_t h = PageGeometry::kRecordImageCardHeight;
    const ByteBuffer& skin = host().ElementSkin(508);
    AdvancedGridEx& grid = recordImageGrid;
    grid.SetWidth(PageGeometry::kRecordImageListWidth);
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    grid.InsertColumn(-1, 1, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, 5);
    ControlSetElementAttribute_Button(grid, 0, 0, 10, 10, 445, h - 20, skin, ByteBuffer());
    ControlSetElementAttribute_Imsge(grid, 0, 1, 20, 60, 425, h - 80);
    ControlSetElementAttribute_Button(grid, 0, 2, 10, 10, 445, 40, skin, ByteBuffer());
    ControlSetElementAttribute_Imsge(grid, 0, 3, 425, 20, 20, 20);
    ControlSetElementAttribute_Button(grid, 0, 4, 20, 15, 100, 30, skin, fontYaHei16);
    grid.SetColumnAttribute(0, PageGeometry::kRecordImageColumnWidth);
    grid.UnlockUpdate();
}

void OutpatientPage::ShowConsultationFinished(const ServerReply& reply)
{
    // Only a finished visit goes to the charge desk; otherwise the doctor keeps the record open to try again.
    if (reply.json.GetString("state") != Text("1")) {
        host().ShowNotice("完成接诊失败，请稍后重试！", 2);
        Request_outpatient_1001();
        return;
    }
    host().ShowNotice("完成接诊，请到收费处进行收费！", 2);

    finishConsultationButton.SetVisual(false);
    consultationOpenButton.SetVisual(false);
    deleteVisitButton.SetVisual(true);
    backToWaitingButton.SetVisual(true);

    scrollRelayPanel.SetVisual(true);
    scrollRelayPanel.SetRect(outpatientScrollBox.GetLeft(),
                             outpatientScrollBox.GetTop(),
                             outpatientScrollBox.GetWidth(),
                             outpatientScrollBox.GetHeight() - 2);

    constexpr int32_t kGap = 20;
    deleteVisitButton.SetLeft(consultationActionBar.GetWidth() - deleteVisitButton.GetWidth() - kGap);
    backToWaitingButton.SetLeft(deleteVisitButton.GetLeft() - backToWaitingButton.GetWidth() - kGap);
    consultationTotalBox.SetLeft(backToWaitingButton.GetLeft() - consultationTotalBox.GetWidth() - kGap);

    awaitingPaymentStamp.SetVisual(true);
    awaitingPaymentStamp.SetRect(outpatientScrollBox.GetLeft() + 10, consultationActionBar.GetTop() + 5, 80, 40);
    inConsultationStamp.SetVisual(false);
    paidStamp.SetVisual(false);
    dispensedStamp.SetVisual(false);
    arrearsStamp.SetVisual(false);

    Request_outpatient_1001();
}

void OutpatientPage::BeforeClose()
{
    if (currentRecordNumber.IsEmpty() || !consultationOpenButton.GetVisual()) {
        return;
    }
    // The client stops right after this; without waiting the save could still be queued when it does.
    if (!saveOpenConsultation()) {
        MessageBox::Show(Text("门诊操作"),
                         Text("当前病历未能保存到服务器，本机草稿已保留。请在网络恢复后重新打开该患者并保存。"),
                         Text("确定"));
    }
}

bool OutpatientPage::saveOpenConsultation()
{
    const Text patient = BuildPatientJson(
        currentPatientId,
        textOf(patientNameBox, EditBoxEx::kText),
        Text::FromInt(static_cast<int32_t>(patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt())),
        textOf(patientAgeBox, EditBoxEx::kText),
        textOf(patientPhoneBox, EditBoxEx::kText),
        textOf(patientWeightBox, EditBoxEx::kText),
        textOf(patientOccupationBox, EditBoxEx::kText),
        Text::FromInt(static_cast<int32_t>(patientMaritalCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt())),
        textOf(patientNationalityBox, EditBoxEx::kText),
        textOf(patientBloodTypeBox, EditBoxEx::kText),
        textOf(patientEmergencyPhoneBox, EditBoxEx::kText),
        textOf(patientIdCardBox, EditBoxEx::kText),
        textOf(patientAddressBox, EditBoxEx::kText),
        textOf(doctorCombo, ComboBoxEx::kText));
    const Text prescriptionAmount = between(textOf(prescriptionTotalLabel, LabelEx::kText), Text("¥  "), Text(" 元"));
    const Text record = BuildRecordJson();
    // A save sent while no connection exists would be lost without a trace; the user is told instead.
    if (!host().ServerConnected()) {
        return false;
    }
    Request_outpatient_1009(currentRecordNumber,
                            record,
                            patient,
                            textOf(consultationTotalBox, EditBoxEx::kText),
                            Text(),
                            prescriptionAmount);
    return host().FlushRequests(kClosingSaveFlush);
}

Text OutpatientPage::BuildPatientJson(const Text& patientId,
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
                                      const Text& doctor)
{
    JsonObject patient;
    patient.SetString("patient_id", patientId);
    patient.SetString("name", name == Text("匿名患者") ? Text() : name);
    patient.SetString("gender", gender);
    patient.SetString("age", age);
    patient.SetString("phone_number", phoneNumber == Text("手机号") ? Text() : phoneNumber);
    patient.SetString("address", address);
    patient.SetString("id_card_number", idCardNumber);
    patient.SetString("blood_type", bloodType);
    patient.SetString("marital_status", maritalStatus);
    patient.SetString("occupation", occupation);
    patient.SetString("weight", weight);
    patient.SetString("nationality", nationality);
    patient.SetString("emergency_contact_phone", emergencyContactPhone);
    patient.SetString("doctor", doctor);
    return patient.ToText();
}

// Until the record editor builds the whole record, the record is known by its number.
Text OutpatientPage::BuildRecordJson()
{
    JsonObject record;
    record.SetString("medical_record_number", currentRecordNumber);
    return record.ToText();
}

void OutpatientPage::WriteValues(ObjectStream& stream) const
{
    stream.WriteText(currentRecordNumber);
    stream.WriteText(currentPatientId);
}

void OutpatientPage::ReadValues(ObjectStream& stream)
{
    stream.ReadText(currentRecordNumber);
    stream.ReadText(currentPatientId);
}

void OutpatientPage::CopyValuesFrom(const Page& source)
{
    if (const auto* page = dynamic_cast<const OutpatientPage*>(&source)) {
        currentRecordNumber = page->currentRecordNumber;
        currentPatientId = page->currentPatientId;
    }
}
