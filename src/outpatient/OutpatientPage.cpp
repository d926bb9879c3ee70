#include "outpatient/OutpatientPage.h"

#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/ObjectStream.h"
#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "outpatient/PickListNoAnswer.h"
#include "outpatient/RecordDraft.h"
#include "shell/api/ListRequest.h"
#include "shell/api/PageGeometry.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <initializer_list>
#include <optional>
#include <utility>

using namespace PageTemplates;

namespace {

// The in-grid input boxes of the consultation form: the kit's style flag for a box laid over a cell.
constexpr int32_t kEditBoxStyle = 10;
constexpr int32_t kInCellInputStyle = 0x20000;

} // namespace

OutpatientPage::OutpatientPage(PageHost& host)
    : Page(host, 1)
    , prescription(consultation, consultationTotalBox, outpatientScrollBox, host.ElementSkin(508))
{
    AddPart(form);
    AddPart(prescription);
    AddPart(fees);
    AddPart(pickers);
    AddPart(assistant);
    AddPart(images);
    // A new visit whose result is unknown is looked for in the list, refreshed where it stands: a person who has gone
    // to another page meanwhile stays there. The list was frozen for the press until the list asked then has come.
    // What became of it is read in the lists asked from now on.
    m_receiving.OnResultUnknown([this] {
        if (m_receiveSent) {
            m_receiveSent->ToldUnknown(RequestsInFlight::OnTheConnection().LastId());
        }
        askWaitingList(false);
        endReceiveHold();
    });
    // What was typed before the press is there to edit again; what the press did is looked for in the list.
    m_barPress.OnResultUnknown([this] {
        letFormGo();
        if (m_barSent) {
            m_barSent->ToldUnknown(RequestsInFlight::OnTheConnection().LastId());
        }
        askWaitingList(false);
    });
    // While a result is in doubt the list is asked again where it stands.
    m_receiving.OnRecheck([this] { askWaitingList(false); });
    m_barPress.OnRecheck([this] { askWaitingList(false); });
    m_recordLoad.OnNoAnswer([this] { recordNotRead(); });
    // Just above the right column, over the end of the navigation bar that holds no item: the words stay until the
    // list is answered, and whatever the page shows meanwhile (a visit and its bar, its pick lists) lies clear of them.
    m_waitingList.TellOutOfDateOver(rightColumn, Text(), Notification::Placement::Above);
}

OutpatientPage::~OutpatientPage() = default;

void OutpatientPage::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::FilterPanelValue, scrollRelayPanel, this, &OutpatientPage::relayCoverScroll);
    actions.Add(ControlEventKind::ScrollBoxOwnEvent, outpatientScrollBox, this, &OutpatientPage::closePopups);
    for (ExuiControl* panel : stackedPanels()) {
        actions.Add(ControlEventKind::GroupBoxResized, *panel, [this](const ControlEventArgs& /*args*/) {
            stackForm();
            return 0;
        });
    }
    form.RegisterActions(actions);
    prescription.RegisterActions(actions);
    fees.RegisterActions(actions);
    pickers.RegisterActions(actions);
    assistant.RegisterActions(actions);
    history.RegisterActions(actions);
    images.RegisterActions(actions);
    registerButtons(actions);
    registerFocus(actions);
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
    for (ExuiControl* panel : std::initializer_list<ExuiControl*>{&prescription.decoctionPanel,
                                                                  &prescription.herbPickerGrid,
                                                                  &form.addressPickerGrid,
                                                                  &fees.itemPickerGrid,
                                                                  &form.symptomPickPanel}) {
        panel->SetVisual(false);
    }
    return 0;
}

void OutpatientPage::Build()
{
    form.recordModuleEdit.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    prescription.herbEntryEdit.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    fees.itemEntryEdit.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    for (ExuiControl* control :
         std::initializer_list<ExuiControl*>{&recordFormatPanel, &patientEditPanel, &form.patientSearchGrid}) {
        control->SetRect(0, 0, 0, 0);
        control->SetVisual(false);
    }

    FillBar(outpatientSubNavBar,
            fontYaHei16,
            kGrey,
            {{"历史病历", kOutpatientCell},
             // Its caption is wider than the others' four characters: the standard cell cut its ends off.
             {"Vantiro智脑", kOutpatientCell + 16},
             {"网诊会话", kOutpatientCell},
             {"影像资料", kOutpatientCell}});
    outpatientSubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);

    // The fee grid is always as tall as its rows: a scroll bar there could only hide a row or its delete link.
    ApplyStyles({
        {&form.recordModuleGrid, 7, kAsLaidOut},
        {&fees.itemGrid, 7, 0},
        {&prescription.prescriptionGrid, 7, 1},
        {&waitingListGrid, 1, 1},
        {&form.patientSearchGrid, 3, 1},
        {&prescription.herbPickerGrid, 3, 1},
        {&fees.itemPickerGrid, 3, 1},
        {&form.addressPickerGrid, 3, 1},
        {&form.symptomPickGrid, kAsLaidOut, 1},
    });
    visitHistoryTree.SetAttribute(TreeListEx::kAttributeDisplayStyle, 1);
    // The consultation form's handlers size and place the in-grid input boxes when they use them.
    prescription.herbEntryEdit.SetWidth(0);
    form.recordModuleEdit.SetWidth(0);
    buildListTemplates();
    ResetConsultationForm();
    assistant.Build();
}

void OutpatientPage::Layout(bool current)
{
    if (current) {
        LayoutOutpatientPage();
    }
}

// The waiting list stays frozen until its request has ended: filled by its reply, or given up. Until it is drawn
// again, what shows where it stands may be what another page drew there.
void OutpatientPage::Enter()
{
    LayoutOutpatientPage();
    m_waitingRowsDrawn = false;
    askWaitingList(true);
}

void OutpatientPage::buildListTemplates()
{
    // The status ends clear of the scroll bar the list shows when the day's visits outrun its column.
    BuildCardList(waitingListGrid,
                  {{{5, 90, &fontYaHei18, kLeftMiddle},
                    {95, 50, &fontYaHei16, kLeftMiddle},
                    {145, 90, &fontYaHei16, kCentre},
                    {220, 72, &fontYaHei14, kRightMiddle}}});

    // The first and the last column are hidden; the replies still write a value into them.
    const auto search = PageGeometry::PatientSearchColumns();
    BuildPickList(form.patientSearchGrid,
                  {{"患者ID", search[0], kLeftMiddle},
                   {"患者姓名", search[1], kLeftMiddle},
                   {"性别", search[2], kLeftMiddle},
                   {"年龄", search[3], kLeftMiddle},
                   {"联系方式", search[4], kLeftMiddle},
                   {"地址", search[5], kLeftMiddle},
                   {"", search[6], kLeftMiddle}});

    const auto items = PageGeometry::ChargeItemPickerColumns(host().ScreenWidth());
    BuildPickList(fees.itemPickerGrid,
                  {{"项目名称", items[0], kLeftMiddle},
                   {"销售价格", items[1], kCentre},
                   {"销售单位", items[2], kCentre},
                   {"充值数量", items[3], kRightMiddle},
                   {"赠送数量", items[4], kRightMiddle},
                   {"扣费数量", items[5], kRightMiddle}});

    const auto addresses = PageGeometry::AddressPickerColumns(host().ScreenWidth());
    BuildPickList(form.addressPickerGrid,
                  {{"序号", addresses[0], kCentre},
                   {"收件人", addresses[1], kLeftMiddle},
                   {"联系电话", addresses[2], kLeftMiddle},
                   {"详细地址", addresses[3], kLeftMiddle},
                   {"地址ID", addresses[4], kLeftMiddle}});
    for (AdvancedGridEx* list : {&form.patientSearchGrid, &fees.itemPickerGrid, &form.addressPickerGrid}) {
        PickListNoAnswer::Prepare(*list, PickListNoAnswer::kRowHeight);
    }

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
    ControlSetElementAttribute_Imsge(
        grid, 0, 1, 20, 60, PageGeometry::kRecordImagePictureWidth, PageGeometry::kRecordImagePictureHeight);
    ControlSetElementAttribute_Button(grid, 0, 2, 10, 10, 445, 40, skin, ByteBuffer());
    ControlSetElementAttribute_Imsge(grid, 0, 3, 425, 20, 20, 20);
    ControlSetElementAttribute_Button(grid, 0, 4, 20, 15, 100, 30, skin, fontYaHei16);
    grid.SetColumnAttribute(0, PageGeometry::kRecordImageColumnWidth);
    grid.UnlockUpdate();
}

void OutpatientPage::ResetConsultationForm()
{
    // Nothing asked for the visit closed now is awaited, and the next one opened takes keys once its record is in.
    letFormGo();
    m_recordLoad.Done();
    history.Forget();
    pickers.Forget();
    ConsultationState& s = consultation;
    s.ForgetSearches();
    s.currentRecordNumber = Text();
    s.loadedRecordNumber = Text();
    m_formAsLoaded = Text();
    s.draftTroubleTold = Text();
    s.currentPatientId = Text();
    // A new visit never sends the previous visit's delivery address.
    s.currentAddressId = Text();
    s.currentPatientName = Text();
    s.currentPatientPackages = Text();
    s.prescriptionAmount = 0;
    s.itemAmount = 0;
    s.herbLines.Clear();
    s.itemLines.Clear();
    s.recordImageUrls.Clear();

    // No visit held for its record: the next one opened takes keys once its record is in.
    outpatientScrollBox.SetDisabled(false);
    fees.ResetItemGrid();
    prescription.ResetPrescriptionGrid();
    prescription.ResetHerbPickerGrid();
    outpatientHintLabel.SetVisual(true);
    for (EditBoxEx* editor : {&form.recordModuleEdit, &prescription.herbEntryEdit, &fees.itemEntryEdit}) {
        editor->SetVisual(false);
    }
    for (AdvancedGridEx* grid : {&prescription.prescriptionGrid, &form.recordModuleGrid, &fees.itemGrid}) {
        grid->SetAttribute(AdvancedGridEx::kAttributeCurrentColumn, -1);
    }

    prescription.doseCountEdit.SetAttribute(EditBoxEx::kText, Text("1"));
    form.decoctionWayBox.SetAttribute(EditBoxEx::kText, Text("煎服"));
    form.dosesPerDayCombo.SetAttribute(ComboBoxEx::kText, Text("1日1剂"));
    form.timesPerDayCombo.SetAttribute(ComboBoxEx::kText, Text("1日3次"));
    form.amountPerTakeCombo.SetAttribute(ComboBoxEx::kText, Text("每次100ml"));
    form.whenToTakeCombo.SetAttribute(ComboBoxEx::kText, Text("饭前服用"));
    // A new visit never shows the previous patient's advice or amounts.
    form.adviceCombo.SetAttribute(ComboBoxEx::kText, Text());
    prescription.prescriptionTotalLabel.SetAttribute(LabelEx::kText, Text("¥  0.00 元"));
    consultationTotalBox.SetAttribute(EditBoxEx::kText, Text("0.00"));

    for (ExuiControl* control : std::initializer_list<ExuiControl*>{&recordFormatPanel,
                                                                    &patientEditPanel,
                                                                    &prescription.herbPickerGrid,
                                                                    &fees.itemPickerGrid,
                                                                    &form.addressPickerGrid,
                                                                    &form.symptomPickPanel,
                                                                    &form.patientSearchGrid,
                                                                    &prescription.decoctionPanel}) {
        control->SetVisual(false);
    }
    for (ComboBoxEx* combo : {&form.visitKindCombo,
                              &form.patientGenderCombo,
                              &form.paymentKindCombo,
                              &form.profileGenderCombo,
                              &form.patientMaritalCombo}) {
        combo->SetAttribute(ComboBoxEx::kChosenIndex, 0);
    }
    form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text());
    form.doctorCombo.SetAttribute(
        ComboBoxEx::kText, IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "诊所成员", "默认成员", Text()));
    DeleteItem_TreeListEx(visitHistoryTree, -1, 0);
    recordImageGrid.DeleteItem(-1, 0);
    images.ResetImages();

    for (int32_t i = 0; i < GetButtonCount_ToolBarEx(outpatientSubNavBar); ++i) {
        SetButtonSelected_ToolBarEx(outpatientSubNavBar, i, 0);
    }
    SetButtonSelected_ToolBarEx(outpatientSubNavBar, 0, 1);
    outpatientSubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);

    form.pickupModeCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
    form.deliveryGroup.SetVisual(false);
    for (EditBoxEx* box :
         {&form.addressSearchEdit, &form.recipientBox, &form.deliveryAddressBox, &form.recipientPhoneBox}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
    stackForm();
}

void OutpatientPage::ShowConsultationFinished(const ServerReply& reply)
{
    const bool onTime = m_barPress.End(reply);
    if (onTime) {
        letFormGo();
    }
    const bool finished = reply.json.GetString("state") == Text("1");
    const Text number = reply.request ? reply.request->record : Text();
    // The clinic has the finished visit: its draft has nothing more to bring back.
    if (finished && !number.IsEmpty()) {
        RecordDraft::Forget(number);
    }
    // The list shows the visit as the clinic now has it.
    askWaitingList(false);
    if (PressGuard::TellLate(reply, finished) || PressGuard::IsLate(reply)) {
        return;
    }
    // Only a finished visit goes to the charge desk; otherwise the doctor keeps the record open to try again.
    if (!finished) {
        host().ShowNotice("完成接诊失败，请稍后重试！", 2);
        return;
    }
    host().ShowNotice("完成接诊，请到收费处进行收费！", 2);
    // A late reply shows only in the list and the notice: the form shown now may hold another visit, or what was
    // typed since. On time, the form shows the visit finished only while it still holds that visit.
    if (!onTime || !openRecordShown() || number != consultation.currentRecordNumber) {
        return;
    }

    finishConsultationButton.SetVisual(false);
    consultationOpenButton.SetVisual(false);
    deleteVisitButton.SetVisual(true);
    backToWaitingButton.SetVisual(true);

    scrollRelayPanel.SetVisual(true);
    scrollRelayPanel.SetRect(outpatientScrollBox.GetLeft(),
                             outpatientScrollBox.GetTop(),
                             outpatientScrollBox.GetWidth(),
                             outpatientScrollBox.GetHeight() - 2);

    placeActionBar({&deleteVisitButton, &backToWaitingButton, &consultationTotalBox}, 20);

    awaitingPaymentStamp.SetVisual(true);
    awaitingPaymentStamp.SetRect(outpatientScrollBox.GetLeft() + 10, consultationActionBar.GetTop() + 5, 80, 40);
    inConsultationStamp.SetVisual(false);
    paidStamp.SetVisual(false);
    dispensedStamp.SetVisual(false);
    arrearsStamp.SetVisual(false);
    pickedVisitStatus = Text("待收");
    m_finishedAsOf = RequestsInFlight::OnTheConnection().LastId();
}

void OutpatientPage::BeforeClose()
{
    // A form the person has not changed since it was opened is not saved: it would write its record over what
    // another desk has stored since.
    if (!openRecordShown() || !consultationOpenButton.GetVisual() || !changedSinceLoaded()) {
        return;
    }
    // The client stops right after this; without waiting the save could still be queued when it does.
    if (!saveOpenConsultation()) {
        MessageBox::Show(Text("门诊操作"),
                         Text("当前病历未能保存到服务器，本机草稿已保留。请在网络恢复后重新打开该患者并保存。"),
                         Text("确定"));
    }
}

bool OutpatientPage::openRecordShown() const
{
    return !consultation.currentRecordNumber.IsEmpty()
           && consultation.loadedRecordNumber == consultation.currentRecordNumber;
}

bool OutpatientPage::saveOpenConsultation()
{
    // A save sent while no connection exists would be lost without a trace; the user is told instead.
    if (!host().ServerConnected()) {
        return false;
    }
    sendConsultationSave();
    return host().FlushRequests(kClosingSaveFlush);
}

void OutpatientPage::WriteValues(ObjectStream& stream) const
{
    stream.WriteText(consultation.currentRecordNumber);
    stream.WriteText(consultation.currentPatientId);
}

void OutpatientPage::ReadValues(ObjectStream& stream)
{
    stream.ReadText(consultation.currentRecordNumber);
    stream.ReadText(consultation.currentPatientId);
}

void OutpatientPage::CopyValuesFrom(const Page& source)
{
    if (const auto* page = dynamic_cast<const OutpatientPage*>(&source)) {
        consultation.currentRecordNumber = page->consultation.currentRecordNumber;
        consultation.currentPatientId = page->consultation.currentPatientId;
    }
}
