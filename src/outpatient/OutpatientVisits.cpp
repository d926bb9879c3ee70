// The visits of the outpatient page: the waiting list and its replies, opening a visit and loading its record,
// the action bar by the visit's status, and sending a finished visit back to waiting.
#include "core/replies/OutpatientVisits.h"

#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/replies/RecordHistory.h"
#include "core/replies/RecordLines.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <optional>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

constexpr int32_t kWaitingRowHeight = 45;
constexpr uint32_t kBlackText = 0xFF000000;
constexpr uint32_t kGreyText = 0xFF606060;
constexpr uint32_t kOrangeText = 0xFFFF8000;
constexpr uint32_t kRedText = 0xFFFF0000;
constexpr uint32_t kGreenText = 0xFF008000;
constexpr uint32_t kWhiteText = 0xFFFFFFFF;

const Text kInConsultation("正在接诊");
const Text kBackToWaitingRefused("诊所没有办理修改病历，待诊列表已刷新，请以列表中这一病历的状态为准。");
const Text kWaiting("待诊");

// The colour of a status in the waiting list; false for a status the list does not show.
bool statusColour(const Text& status, uint32_t* colour)
{
    static const std::pair<const char*, uint32_t> kColours[] = {{"正在接诊", kGreenText},
                                                                {"待诊", kOrangeText},
                                                                {"已收", kGreyText},
                                                                {"欠费", kRedText},
                                                                {"待收", kOrangeText},
                                                                {"已发药", kGreyText}};
    for (const auto& [text, value] : kColours) {
        if (status == Text(text)) {
            *colour = value;
            return true;
        }
    }
    return false;
}

// A visit the charge desk or the pharmacy already has stays as the server reports it.
bool leftConsultation(const Text& status)
{
    return status == Text("欠费") || status == Text("已收") || status == Text("待收") || status == Text("已发药");
}

Text genderText(const Text& gender)
{
    if (gender == Text("-1")) {
        return Text("未知");
    }
    if (gender == Text("0")) {
        return Text("男");
    }
    if (gender == Text("1")) {
        return Text("女");
    }
    return gender;
}

Text element(const AdvancedGridEx& grid, int32_t row, int32_t index)
{
    return ControlGetElementData_Text(grid, kCellElement, row, 0, index);
}

void setElement(AdvancedGridEx& grid, int32_t row, int32_t index, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, 0, index, ElementProperty::kAll, 1, 0, text, colour);
}

// The action bar's stamp stands at its left end (the status of the open record); its controls begin after it.
constexpr int32_t kStampRoom = 100;
constexpr int32_t kBarRightMargin = 20;
// What a button keeps on a narrow bar (four characters of its caption), and the amount box (seven figures).
constexpr int32_t kNarrowestButton = 72;
constexpr int32_t kNarrowestAmount = 90;

} // namespace

void OutpatientPage::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_1000", this, &OutpatientPage::OnReply_outpatient_1000);
    replies.Add("outpatient_1001", this, &OutpatientPage::OnReply_outpatient_1001);
    replies.Add("outpatient_1003", this, &OutpatientPage::OnReply_outpatient_1003);
    replies.Add("outpatient_1008", this, &OutpatientPage::OnReply_outpatient_1008);
    replies.Add("outpatient_1010", this, &OutpatientPage::OnReply_outpatient_1010);
    pickers.RegisterReplies(replies);
    history.RegisterReplies(replies);
    images.RegisterReplies(replies);
}

// --- the waiting list -------------------------------------------------------------------------------------------

void OutpatientPage::OnReply_outpatient_1001(const ServerReply& reply)
{
    // A list asked for before a newer one that waits for its turn fills nothing: the newer one follows.
    if (!m_waitingList.Answers(reply)) {
        return;
    }
    // The list asked for after a save comes once the clinic has stored it: the visit closes, while the form still
    // holds it, and the list shows it as the clinic has it. A list asked for before the save shows it as it was.
    if (m_barPress.Awaits("outpatient_1009") && reply.request->id > m_savedAfter) {
        m_barPress.EndUnpaired();
        if (m_formHold.Held()) {
            ResetConsultationForm();
        }
    }
    AdvancedGridEx& grid = waitingListGrid;
    const auto entries = ParseVisitList(reply);
    if (entries) {
        closeVisitFinishedElsewhere(*entries);
        grid.DeleteItem(-1, 0);
        visitRows.Clear();
        int32_t openRow = -1;
        for (const VisitEntry& entry : *entries) {
            visitRows.Add(entry.text);
            Text status = entry.status;
            const bool open = entry.recordNumber == consultation.currentRecordNumber;
            // The visit open in the editor shows as in consultation even while the server still lists it as waiting.
            if (open && !leftConsultation(status)) {
                status = kInConsultation;
            }
            const int32_t row = grid.InsertItem(-1, 1, 0, kWaitingRowHeight);
            if (open && !consultation.currentRecordNumber.IsEmpty() && openRow < 0) {
                openRow = row;
            }
            const bool anonymous = entry.name == Text("匿名患者");
            setElement(grid, row, 0, anonymous ? Text("匿名") : entry.name, anonymous ? kGreyText : kBlackText);
            setElement(grid, row, 1, genderText(entry.gender), kGreyText);
            setElement(grid, row, 2, entry.doctor.IsEmpty() ? Text("-") : entry.doctor, kGreyText);
            uint32_t colour = 0;
            if (statusColour(status, &colour)) {
                setElement(grid, row, 3, status, colour);
                if (status == kInConsultation) {
                    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row);
                }
            }
        }
        // The highlight stays on the visit the form shows, also once it has left consultation (finished and
        // waiting for the charge desk) while another visit is in consultation; the row may have moved.
        if (openRow >= 0) {
            grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, openRow);
            selectedRowIndex = openRow;
        }
    }
    // Whoever asked for the list froze it; the reply thaws it whatever its outcome. Still frozen for another request,
    // the list does not draw the rows it now holds.
    m_waitingList.Done(reply);
    if (grid.LockCount() > 0) {
        m_waitingRowsDrawn = false;
    }
    if (entries && reply.request) {
        // Shown again over the stamp the form now takes, which would lie over it.
        if (followVisitBackInConsultation(reply, *entries) && std::exchange(m_refusalShown, false)) {
            host().ShowNotice(kBackToWaitingRefused, 2);
        }
        m_refusalShown = false;
        findOut(m_receiving, m_receiveSent, reply, *entries);
        findOut(m_barPress, m_barSent, reply, *entries);
    }
}

void OutpatientPage::findOut(PressGuard& guard,
                             std::optional<VisitPressOutcome>& sent,
                             const ServerReply& reply,
                             const std::vector<VisitEntry>& entries)
{
    if (!sent || !guard.InDoubt() || !sent->Shows(reply.request->id)) {
        return;
    }
    const std::optional<bool> done = sent->Outcome(entries);
    if (!done) {
        return;
    }
    // The clinic no longer has the visit, or has it finished: nothing of it is to be brought back.
    if (*done && (sent->Type() == "outpatient_1003" || sent->Type() == "outpatient_1007")) {
        RecordDraft::Forget(sent->Number());
    }
    guard.Found(*done);
    // Not shown yet, it may still be done: the lists asked later are read too.
    if (*done) {
        sent.reset();
    }
}

// The visit the form shows finished (under the bar of a visit to be paid) that a list asked since shows back in
// consultation, as a 修改 told unknown and done after all leaves it: the form follows, as a click on its row would
// open it now, and keeps what it holds.
bool OutpatientPage::followVisitBackInConsultation(const ServerReply& reply, const std::vector<VisitEntry>& entries)
{
    if (!openRecordShown() || !backToWaitingButton.GetVisual() || reply.request->id <= m_finishedAsOf) {
        return false;
    }
    for (const VisitEntry& entry : entries) {
        if (entry.recordNumber == consultation.currentRecordNumber
            && (entry.status == kWaiting || entry.status == kInConsultation)) {
            pickedVisitStatus = kInConsultation;
            ArrangeActionBar(kInConsultation);
            return true;
        }
    }
    return false;
}

// A visit the form holds in consultation that the clinic has finished (a finish whose result was unknown, or one
// made at another desk) is closed without a save: the clinic keeps the record it was finished with, and would refuse
// a save of it.
void OutpatientPage::closeVisitFinishedElsewhere(const std::vector<VisitEntry>& entries)
{
    if (!openRecordShown() || !finishConsultationButton.GetVisual()) {
        return;
    }
    const Text number = consultation.currentRecordNumber;
    for (const VisitEntry& entry : entries) {
        if (entry.recordNumber == number && leftConsultation(entry.status)) {
            ResetConsultationForm();
            RecordDraft::Forget(number);
            // A finish of this desk told unknown is told through its own entry (findOut), in the words of every
            // result found out; one made elsewhere is told here.
            const bool toldUnknown = m_barPress.InDoubt() && m_barSent && m_barSent->Type() == "outpatient_1007"
                                     && m_barSent->Number() == number;
            if (!toldUnknown) {
                host().ShowNotice(Text("完成接诊，请到收费处进行收费！"), 2);
            }
            return;
        }
    }
}

void OutpatientPage::OnReply_outpatient_1000(const ServerReply& reply)
{
    // The new visit is in the list the reply asks for; 接诊 takes presses again at once.
    const bool onTime = m_receiving.End(reply);
    // A late reply, and one that finds a visit picked while it was on its way, changes no form.
    if (onTime && ReplySucceeded(reply) && consultation.currentRecordNumber.IsEmpty()) {
        form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("匿名患者"));
        form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text());
        form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text());
        consultationTotalBox.SetAttribute(EditBoxEx::kText, Text("0.00"));
    }
    // The freeze of the press passes to the list that shows the new visit.
    askWaitingList(m_receiveHold);
    endReceiveHold();
}

void OutpatientPage::OnReply_outpatient_1003(const ServerReply& reply)
{
    // A failure is told to the person whose press waits for it; a late one only shows in the list.
    if (m_barPress.End(reply) && !ReplySucceeded(reply)) {
        MessageBox::Show(Text(), Text("抱歉，删除失败，请重新请求删除"), Text("确认"));
    }
    // The clinic no longer has the visit the request named: nothing of it is to be brought back.
    if (ReplySucceeded(reply) && reply.request && !reply.request->record.IsEmpty()) {
        RecordDraft::Forget(reply.request->record);
    }
    askWaitingList(false);
}

void OutpatientPage::recolourWaitingList(int32_t picked)
{
    AdvancedGridEx& grid = waitingListGrid;
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        if (row == picked) {
            for (int32_t i = 0; i < 4; ++i) {
                setElement(grid, row, i, element(grid, row, i), kWhiteText);
            }
            continue;
        }
        setElement(grid, row, 0, element(grid, row, 0), kBlackText);
        setElement(grid, row, 1, element(grid, row, 1), kBlackText);
        setElement(grid, row, 2, element(grid, row, 2), kGreyText);
        const Text status = element(grid, row, 3);
        uint32_t colour = 0;
        if (status != kInConsultation && statusColour(status, &colour)) {
            setElement(grid, row, 3, status, colour);
        }
    }
}

// Picking a visit saves the one that is open, resets the form and fills it from the row; the record and the
// patient's history follow from the server.
int32_t OutpatientPage::onWaitingListPicked(const ControlEventArgs& args)
{
    if (args.values[3] != AdvancedGridEx::kItemPickCode) {
        return 0;
    }
    // A frozen list may show other rows than it holds (another page's, drawn where it was hidden, or those it held
    // before a refill): a click on it then opens nothing until it has been drawn again, and marks no row.
    if (waitingListGrid.LockCount() > 0 && !m_waitingRowsDrawn) {
        waitingListGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow,
                                     consultation.currentRecordNumber.IsEmpty() ? -1 : selectedRowIndex);
        return 0;
    }
    const int32_t row = args.values[0];
    selectedRowIndex = row;
    outpatientScrollBox.SetFocus();
    closeOpenVisit();
    // A visit opens at its top, with the patient's fields, and none of the last patient's are left in them.
    outpatientScrollBox.SendMessage(ScrollLayoutBoxEx::kMessageScroll, 0, -outpatientScrollBox.ScrollPosition(), 0, 0);
    form.ClearPatientFields();
    form.ClearModules();
    outpatientHintLabel.SetVisual(false);
    consultationActionBar.SetVisual(true);
    outpatientScrollBox.SetVisual(true);
    holdFormForRecord();
    // A row the cache does not hold (a list being refilled) opens nothing.
    if (row < 0 || static_cast<size_t>(row) >= visitRows.size()) {
        pickedVisitStatus = Text();
        return 0;
    }

    const VisitEntry visit = ParseVisitEntry(visitRows.Get(static_cast<size_t>(row)));
    consultation.currentRecordNumber = visit.recordNumber;
    consultation.currentPatientId = visit.patientId;
    form.patientNameBox.SetAttribute(EditBoxEx::kText, visit.name);
    form.doctorCombo.SetAttribute(ComboBoxEx::kText, visit.doctor);
    form.visitKindCombo.SetAttribute(ComboBoxEx::kChosenIndex, visit.visitKindIndex);
    form.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, visit.genderIndex);
    if (form.patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt() == -1) {
        form.patientGenderCombo.SetAttribute(ComboBoxEx::kText, Text("性别"));
    }
    form.patientAgeBox.SetAttribute(EditBoxEx::kText, visit.age.IsEmpty() ? Text("年龄") : visit.age);
    form.patientPhoneBox.SetAttribute(EditBoxEx::kText,
                                      visit.phoneNumber.IsEmpty() ? Text("手机号") : visit.phoneNumber);
    if (!consultation.currentRecordNumber.IsEmpty()) {
        host().ShowNotice(Text("正在加载患者信息，请稍后......"), 20);
        const Text number = consultation.currentRecordNumber;
        if (!m_recordLoad.Ask(number, [&] { Request_outpatient_1008(number); })) {
            recordNotRead();
            return 0;
        }
        history.AskHistory(consultation.currentPatientId, visit.name);
    }

    // Only one visit is in consultation on this screen: the picked one, when it was waiting.
    AdvancedGridEx& grid = waitingListGrid;
    for (int32_t r = 0; r < grid.GetItemCount(); ++r) {
        if (element(grid, r, 3) == kInConsultation) {
            setElement(grid, r, 3, kWaiting, kOrangeText);
        }
    }
    if (element(grid, row, 3) == kWaiting) {
        setElement(grid, row, 3, kInConsultation, kGreyText);
    }
    pickedVisitStatus = element(grid, row, 3);
    recolourWaitingList(row);
    return 0;
}

// --- loading a record -------------------------------------------------------------------------------------------

// Until the record that answers the pick has come, the form shows the picked row's patient over nothing of the
// visit open before, under its cover: it takes no keys and its action bar offers no press.
void OutpatientPage::holdFormForRecord()
{
    for (ButtonEx* button :
         {&finishConsultationButton, &consultationOpenButton, &deleteVisitButton, &backToWaitingButton}) {
        button->SetVisual(false);
    }
    for (PictureBoxEx* stamp :
         {&awaitingPaymentStamp, &inConsultationStamp, &paidStamp, &arrearsStamp, &dispensedStamp}) {
        stamp->SetVisual(false);
    }
    placeActionBar({&consultationTotalBox}, 20);
    // Shown after the form, so that it lies over it.
    scrollRelayPanel.SetVisual(true);
    scrollRelayPanel.SetRect(outpatientScrollBox.GetLeft(),
                             outpatientScrollBox.GetTop(),
                             outpatientScrollBox.GetWidth(),
                             outpatientScrollBox.GetHeight() - 2);
    outpatientScrollBox.SetDisabled(true);
}

bool OutpatientPage::recordLoading() const
{
    return !consultation.currentRecordNumber.IsEmpty()
           && consultation.loadedRecordNumber != consultation.currentRecordNumber;
}

// The visit picked in the list: its record did not come within the bound or with its connection, or the clinic
// refused it. The form goes back to holding no visit, nothing covered, and a click on the row asks again.
void OutpatientPage::recordNotRead()
{
    const Text name = form.Typed(form.patientNameBox);
    ResetConsultationForm();
    scrollRelayPanel.SetVisual(false);
    host().ShowNotice(host().ServerConnected()
                          ? Text("没有读到") + name + "的病历，请再点一次该患者。"
                          : Text("网络连接已断开，没有读到") + name + "的病历，请等网络恢复后再点一次该患者。",
                      2);
    // The list no longer shows the visit in consultation.
    askWaitingList(false);
}

void OutpatientPage::OnReply_outpatient_1008(const ServerReply& reply)
{
    // Only the record of the visit now open fills the form: one asked for a visit picked before (a slow reply
    // overtaken by a later pick), or one that names another record than asked, fills nothing.
    if (consultation.currentRecordNumber.IsEmpty() || !reply.Answers(consultation.currentRecordNumber)) {
        return;
    }
    const std::optional<LoadedRecord> record = ParseRecordLoad(reply);
    if (record && images.TakeAskedImages(record->images)) {
        return;
    }
    // The record is in the form already: another answer for it fills nothing over what was typed since.
    if (!m_recordLoad.Answers(reply) || !recordLoading()) {
        return;
    }
    m_recordLoad.Done();
    if (!record) {
        recordNotRead();
        return;
    }
    outpatientScrollBox.SetDisabled(false);
    if (!RecordDraft::Open(consultation.currentRecordNumber)) {
        RecordDraft::Tell(consultation, RecordDraft::Trouble::Read, form.recordTitleBar);
    }
    // What this computer's draft brings back is no part of the clinic's record: a change, as if typed again.
    bool fromDraft = false;
    if (record->moduleList.IsEmpty()) {
        form.LoadRecordTemplateModules();
        fromDraft = form.ModulesHoldText();
        // A visit the clinic has no record of yet: the herbs this computer kept of it come back into the form, as
        // its module texts do.
        const TextArray drafted =
            RecordLines::HerbLines(RecordDraft::Read(consultation.currentRecordNumber, Text("project_2")));
        if (consultation.herbLines.empty() && !drafted.empty()) {
            consultation.herbLines = drafted;
            prescription.AddHerbRows();
            stackForm();
            fromDraft = true;
        }
    } else {
        LoadRecordIntoEditor(*record);
    }
    host().ShowNotice(Text("患者病历加载完成！"), 20);
    host().FadeOutNotice(20, 1000);
    ArrangeActionBar(pickedVisitStatus);
    m_formAsLoaded = fromDraft ? Text() : formAsItStands();
}

void OutpatientPage::LoadRecordIntoEditor(const LoadedRecord& record)
{
    form.LoadRecordModules(record);
    // The address is shown whether or not it names an address record: a walk-in's, typed by hand, names none, and
    // the next save and the finish send it again as it was stored.
    if (record.HoldsAddress()) {
        form.recipientBox.SetAttribute(EditBoxEx::kText, record.recipient);
        form.recipientPhoneBox.SetAttribute(EditBoxEx::kText, record.recipientPhone);
        form.deliveryAddressBox.SetAttribute(EditBoxEx::kText, record.deliveryAddress);
        form.pickupModeCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
        form.deliveryGroup.SetVisual(true);
        // The next save sends the address the record was stored with, under its id when it has one.
        consultation.currentAddressId = record.addressId;
    }
    // The doses first: the prescription's total counts them, and the next save sends that total.
    prescription.doseCountEdit.SetAttribute(EditBoxEx::kText, record.doseCount);
    if (!record.feeLines.empty()) {
        consultation.itemLines = record.feeLines;
        fees.FillItemGridFromRecord();
    }
    if (!record.herbLines.empty()) {
        consultation.herbLines = record.herbLines;
        prescription.AddHerbRows();
    }
    // The draft's prescription is what the editor now shows.
    prescription.SaveHerbDraft();
    ComboBoxEx* usage[] = {&form.dosesPerDayCombo,
                           &form.timesPerDayCombo,
                           &form.amountPerTakeCombo,
                           &form.whenToTakeCombo,
                           &form.adviceCombo};
    for (size_t i = 0; i < record.usage.size(); ++i) {
        usage[i]->SetAttribute(ComboBoxEx::kText, record.usage[i]);
    }
    consultation.recordImageUrls = RecordImageLinks(record.images);
    consultationTotalBox.SetAttribute(EditBoxEx::kText, record.chargeAmount);
    stackForm();
}

void OutpatientPage::showStamp(PictureBoxEx& stamp)
{
    for (PictureBoxEx* each :
         {&awaitingPaymentStamp, &inConsultationStamp, &paidStamp, &arrearsStamp, &dispensedStamp}) {
        each->SetVisual(each == &stamp);
    }
    stamp.SetRect(outpatientScrollBox.GetLeft() + 10, consultationActionBar.GetTop() + 5, 80, 40);
}

void OutpatientPage::placeActionBar(std::initializer_list<ExuiControl*> rightToLeft, int32_t gap)
{
    if (m_barWidths.empty()) {
        for (const ExuiControl* control : std::initializer_list<const ExuiControl*>{&deleteVisitButton,
                                                                                    &finishConsultationButton,
                                                                                    &consultationOpenButton,
                                                                                    &backToWaitingButton,
                                                                                    &consultationTotalBox}) {
            m_barWidths[control] = control->GetWidth();
        }
    }
    // Where the bar is too narrow (a 1280 screen) the buttons give up width first, then the amount box; nothing
    // lies under the stamp.
    int32_t needed = static_cast<int32_t>(rightToLeft.size() - 1) * gap;
    for (ExuiControl* control : rightToLeft) {
        control->SetWidth(m_barWidths[control]);
        needed += control->GetWidth();
    }
    int32_t over = needed - (consultationActionBar.GetWidth() - kBarRightMargin - kStampRoom);
    for (const bool amount : {false, true}) {
        for (bool gave = true; over > 0 && gave;) {
            gave = false;
            for (ExuiControl* control : rightToLeft) {
                const bool isAmount = control == &consultationTotalBox;
                const int32_t narrowest = isAmount ? kNarrowestAmount : kNarrowestButton;
                if (over > 0 && isAmount == amount && control->GetWidth() > narrowest) {
                    control->SetWidth(control->GetWidth() - 1);
                    --over;
                    gave = true;
                }
            }
        }
    }
    int32_t right = consultationActionBar.GetWidth() - kBarRightMargin;
    for (ExuiControl* control : rightToLeft) {
        control->SetLeft(right - control->GetWidth());
        right = control->GetLeft() - gap;
    }
}

void OutpatientPage::ArrangeActionBar(const Text& status)
{
    auto cover = [this](bool shown) {
        scrollRelayPanel.SetVisual(shown);
        if (shown) {
            scrollRelayPanel.SetRect(outpatientScrollBox.GetLeft(),
                                     outpatientScrollBox.GetTop(),
                                     outpatientScrollBox.GetWidth(),
                                     outpatientScrollBox.GetHeight() - 2);
        }
    };
    if (status == kInConsultation) {
        cover(false);
        finishConsultationButton.SetVisual(true);
        consultationOpenButton.SetVisual(true);
        deleteVisitButton.SetVisual(true);
        backToWaitingButton.SetVisual(false);
        placeActionBar({&deleteVisitButton, &finishConsultationButton, &consultationOpenButton, &consultationTotalBox},
                       10);
        showStamp(inConsultationStamp);
        return;
    }
    if (status == Text("待收")) {
        m_finishedAsOf = RequestsInFlight::OnTheConnection().LastId();
        cover(true);
        finishConsultationButton.SetVisual(false);
        consultationOpenButton.SetVisual(false);
        deleteVisitButton.SetVisual(true);
        backToWaitingButton.SetVisual(true);
        placeActionBar({&deleteVisitButton, &backToWaitingButton, &consultationTotalBox}, 20);
        showStamp(awaitingPaymentStamp);
        return;
    }
    PictureBoxEx* stamp = nullptr;
    if (status == Text("已收")) {
        stamp = &paidStamp;
    } else if (status == Text("欠费")) {
        stamp = &arrearsStamp;
    } else if (status == Text("已发药")) {
        stamp = &dispensedStamp;
    } else {
        return;
    }
    cover(true);
    for (ButtonEx* button :
         {&finishConsultationButton, &consultationOpenButton, &deleteVisitButton, &backToWaitingButton}) {
        button->SetVisual(false);
    }
    placeActionBar({&consultationTotalBox}, 20);
    showStamp(*stamp);
}

// --- back to waiting --------------------------------------------------------------------------------------------

void OutpatientPage::OnReply_outpatient_1010(const ServerReply& reply)
{
    const bool onTime = m_barPress.End(reply);
    if (!onTime) {
        // Late: the list shows the visit as the clinic has it; the form shown now is another's, or was left alone.
        askWaitingList(false);
        return;
    }
    letFormGo();
    askWaitingList(false);
    if (!ReplySucceeded(reply)) {
        // The clinic has the visit in another state than to be paid (put back already, or settled): the list shows
        // which, and the form follows it where the visit is back in consultation.
        host().ShowNotice(kBackToWaitingRefused, 2);
        m_refusalShown = true;
        return;
    }
    // The visit the request named opens for consultation only while the form still shows it: as it now is, with the
    // stamp of a visit in consultation.
    if (!openRecordShown() || !reply.Answers(consultation.currentRecordNumber)) {
        return;
    }
    pickedVisitStatus = kInConsultation;
    ArrangeActionBar(kInConsultation);
}
