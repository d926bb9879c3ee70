#include "charge/PharmacyPage.h"

#include "charge/DeskSheet.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/replies/ChargeReplies.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

constexpr int32_t kLeftWidth = 310;
constexpr int32_t kRightWidth = 465;
constexpr int32_t kBarHeight = 50;
constexpr int32_t kScrollBarRoom = 20;
constexpr int32_t kConfirmWidth = 330;
constexpr int32_t kConfirmHeight = 210;
const char* const kPrintSeparator = "\r\n分割\r\n";
// The bar's title and buttons as the layout places them on its one row.
constexpr int32_t kTitleWidth = 300;
constexpr int32_t kButtonTop = 8;
constexpr int32_t kTitleMargin = 15;

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

void setText(ExuiControl& control, int32_t attribute, const Text& text)
{
    control.SetAttribute(attribute, ExuiValue(text));
}

// Below 1920 the three buttons reach back over the visit's title: the bar folds into two rows, the buttons on the
// second, and the sheet starts under it. Where the one row holds them (1920 and wider) the bar is the layout's.
void foldBar(PharmacyPage& p, int32_t sheetTop, int32_t sheetHeight)
{
    const int32_t lower = p.dispenseButton.GetLeft() < p.dispensingTitleLabel.GetLeft() + kTitleWidth ? kBarHeight : 0;
    for (ExuiControl* button :
         std::initializer_list<ExuiControl*>{&p.dispenseButton, &p.printButton, &p.closeSheetButton}) {
        button->SetTop(kButtonTop + lower);
    }
    const int32_t barWidth = p.pharmacyWorkArea.GetWidth();
    p.dispensingTitleLabel.SetWidth(
        lower == 0 ? kTitleWidth : std::min(kTitleWidth, barWidth - p.dispensingTitleLabel.GetLeft() - kTitleMargin));
    p.pharmacyWorkArea.SetHeight(kBarHeight + lower);
    p.dispensingScrollBox.SetRect(
        p.dispensingScrollBox.GetLeft(), sheetTop + lower, p.dispensingScrollBox.GetWidth(), sheetHeight - lower);
}

} // namespace

PharmacyPage::PharmacyPage(PageHost& host)
    : Page(host, 3)
{
    m_dispensing.OnResultUnknown([this] {
        if (m_dispensingSent) {
            m_dispensingSent->ToldUnknown(RequestsInFlight::OnTheConnection().LastId());
        }
        showPharmacyList();
    });
    // Once the connection is back the queue is asked again; a confirmation the person has opened again since (the box
    // read on a list from the new connection) stays open.
    m_dispensing.OnReconnected([this] {
        if (confirmBox.GetVisual()) {
            askForQueueRestampingTheOpenVisit();
            return;
        }
        showPharmacyList();
    });
    // While the result is in doubt the queue is asked again, the open sheet following what it shows.
    m_dispensing.OnRecheck([this] { askForQueueRestampingTheOpenVisit(); });
    m_sheet.OnNoAnswer([this] { sheetNotRead(); });
    // Across the top of the column right of the sheet: the action bar holds the sheet's buttons, and is hidden while no
    // sheet is open.
    m_queue.TellOutOfDateOver(rightColumn, Text(), Notification::Placement::Top);
}

PharmacyPage::~PharmacyPage() = default;

void PharmacyPage::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::GridItemSelected, pharmacyQueueGrid, this, &PharmacyPage::onQueuePicked);
    actions.Add(Kind::ButtonClicked, dispenseButton, this, &PharmacyPage::onDispenseClicked);
    actions.Add(Kind::ButtonClicked, printButton, [this](const ControlEventArgs&) {
        if (!m_sheet.OnItsWay()) {
            host().OpenPrintWindow();
        }
        return 0;
    });
    actions.Add(Kind::ButtonClicked, confirmButton, this, &PharmacyPage::onConfirmClicked);
    actions.Add(Kind::ButtonClicked, cancelButton, this, &PharmacyPage::onCancelClicked);
    actions.Add(Kind::ButtonClicked, closeSheetButton, this, &PharmacyPage::onCloseSheetClicked);
}

void PharmacyPage::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_3000", this, &PharmacyPage::OnReply_outpatient_3000);
    replies.Add("outpatient_3001", this, &PharmacyPage::OnReply_outpatient_3001);
    replies.Add("outpatient_3002", this, &PharmacyPage::OnReply_outpatient_3002);
}

void PharmacyPage::Build()
{
    ApplyStyles({
        {&pharmacyQueueGrid, 1, 1},
        {&pharmacyDetailGrid, 1, 17},
    });
    BuildCardList(pharmacyQueueGrid, QueueCards());
}

void PharmacyPage::Layout(bool current)
{
    if (current) {
        FillPharmacyPage();
    }
}

void PharmacyPage::Enter()
{
    Layout(true);
    askForQueue();
    DeskSheet::TellUntold(host(), 4, m_untoldNotice);
}

void PharmacyPage::askForQueueRestampingTheOpenVisit()
{
    m_restampOpenVisit = true;
    askForQueue();
}

void PharmacyPage::askForQueue()
{
    m_queue.Ask([] { Request_outpatient_3000(); });
}

void PharmacyPage::FillPharmacyPage()
{
    const int32_t sw = host().ScreenWidth();
    const int32_t sh = host().ScreenHeight();
    // The queue's column ends at the foot of the window's inside; the sheet below its bar ends two pixels above.
    const int32_t columnHeight = host().PageHeight();

    dispensingHintLabel.SetVisual(dispensingRecordNumber.IsEmpty());
    leftColumn.SetRect(0, 0, kLeftWidth, columnHeight);
    const int32_t wl = leftColumn.GetWidth();
    searchBar.SetWidth(wl);
    // Below its search bar the queue ends with its column: its last rows and its scroll bar's foot show.
    pharmacyQueueGrid.SetRect(0, searchBar.GetHeight(), wl - 1, leftColumn.GetHeight() - searchBar.GetHeight());
    searchBox.SetWidth(searchBar.GetWidth() - 10);
    searchButton.SetLeft(searchBox.GetWidth() - searchButton.GetWidth() - 5);
    dispensingHintLabel.SetRect(wl, 2, sw - 2 * wl - wl / 2 - 1, sh);
    // The sheet starts one pixel above the bottom of the bar as the layout sized it.
    dispensingScrollBox.SetRect(wl - 1, kBarHeight - 1, sw - 2 * wl - wl / 2, columnHeight - 51);
    pharmacyWorkArea.SetRect(wl - 1, 0, dispensingScrollBox.GetWidth(), kBarHeight);
    rightColumn.SetRect(sw - kRightWidth, 0, kRightWidth, columnHeight);
    closeSheetButton.SetLeft(pharmacyWorkArea.GetWidth() - closeSheetButton.GetWidth() - 15);
    printButton.SetLeft(closeSheetButton.GetLeft() - printButton.GetWidth() - 15);
    dispenseButton.SetLeft(printButton.GetLeft() - dispenseButton.GetWidth() - 15);
    foldBar(*this, kBarHeight - 1, columnHeight - 51);
    // The sheet's panel spans the scroll box less its bar.
    sheetPanel.SetWidth(dispensingScrollBox.GetWidth() - kScrollBarRoom);
    sheetBox.SetWidth(sheetPanel.GetWidth());
    deliveryAddressEdit.SetWidth(sheetPanel.GetWidth() - deliveryAddressEdit.GetLeft() - 15);
    usageEdit.SetWidth(sheetPanel.GetWidth() + 2);
    adviceEdit.SetWidth(sheetPanel.GetWidth() + 2);
    dosesLabel.SetRect(adviceEdit.GetWidth() - 115, 10, 100, 30);

    // The patient and delivery panels are as wide as the sheet: their fields run across it.
    patientPanel.SetWidth(sheetPanel.GetWidth());
    deliveryPanel.SetWidth(sheetPanel.GetWidth());
    // On the smaller screens the patient's fields shrink to stay inside their panel.
    PageTemplates::FitRow({&dispensingNameEdit, &dispensingGenderCombo, &dispensingAgeEdit, &dispensingPhoneEdit},
                          patientPanel.GetWidth() - 10);
    // The fee name is as wide as on the charge page (270 of 600): at 280/600 − 1 the columns came to 603/600
    // of the grid, more than its frame leaves, and a horizontal scroll bar covered its last row.
    DeskSheet::BuildSheetHeader(pharmacyDetailGrid, sheetPanel.GetWidth(), 270, 0);
}

void PharmacyPage::OnReply_outpatient_3000(const ServerReply& reply)
{
    // An answer to a queue asked for before the one awaited now is followed by that one's.
    if (!m_queue.Answers(reply)) {
        return;
    }
    const auto rows = ParseVisitQueue(reply, QueueDesk::Pharmacy);
    if (!rows) {
        m_queue.Done(reply);
        return;
    }
    dispensingQueueRows.Clear();
    for (const QueueRow& row : *rows) {
        dispensingQueueRows.Add(row.rowText);
    }
    DeskSheet::FillQueue(pharmacyQueueGrid, *rows);
    m_queue.Done(reply);
    // A dispensing told unknown, found out in the queue asked since: told once, in its box or where the person is.
    if (m_dispensingSent && m_dispensing.InDoubt() && reply.request && m_dispensingSent->Shows(reply.request->id)) {
        if (const std::optional<bool> done = m_dispensingSent->Outcome(*rows)) {
            // Done, a confirmation still open takes no second 确认发药 until 发药 is pressed again. Not shown yet, it
            // may still be done: the queues asked later are read too.
            if (*done) {
                m_dispensing.FoundTaken();
                m_dispensingSent.reset();
            } else {
                m_dispensing.Found(false);
            }
        }
    }
    if (!std::exchange(m_restampOpenVisit, false)) {
        return;
    }
    if (const std::optional<size_t> open = DeskSheet::RowOfVisit(*rows, dispensingRecordNumber)) {
        stampDispensingStatus((*rows)[*open].status);
        // The open visit's row stays marked, as its pick left it: its texts are drawn white on the mark.
        pharmacyQueueGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, static_cast<int32_t>(*open));
        DeskSheet::RecolourQueue(pharmacyQueueGrid, static_cast<int32_t>(*open), QueueDesk::Pharmacy);
    }
}

void PharmacyPage::showPharmacyList()
{
    // Refreshed where it stands: a person who has gone to another page meanwhile stays there, with what they opened.
    // Shown again once the connection is back, the list leaves alone a confirmation opened since for another visit.
    if (dispensingRecordNumber == m_dispensedVisit) {
        confirmBox.SetVisual(false);
        dispensingFilter.SetVisual(false);
    }
    askForQueueRestampingTheOpenVisit();
}

int32_t PharmacyPage::onQueuePicked(const ControlEventArgs& args)
{
    const int32_t row = args.values[0];
    if (args.values[3] != AdvancedGridEx::kItemPickCode || row < 0
        || static_cast<size_t>(row) >= dispensingQueueRows.Count()) {
        return 0;
    }
    const Text rowText = dispensingQueueRows.Get(static_cast<size_t>(row));
    // The print data starts afresh with every pick: nothing of the visit picked before stays in it.
    PrintData = rowText;
    JsonObject visit;
    visit.Parse(rowText);

    dispensingScrollBox.SetFocus();
    dispensingHintLabel.SetVisual(false);
    pharmacyWorkArea.SetVisual(true);
    dispensingScrollBox.SetVisual(true);
    dispensingRecordNumber = visit.GetString("medical_record_number");
    setText(dispensingNameEdit, EditBoxEx::kText, visit.GetString("name"));
    setText(dispensingAgeEdit, EditBoxEx::kText, visit.GetString("age"));
    setText(dispensingPhoneEdit, EditBoxEx::kText, visit.GetString("phone_number"));
    dispensingGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ReplyGenderEntry(visit.GetString("gender")));

    // Until its own sheet comes, the visit shows its header only: nothing of the prescription shown before stays.
    emptySheet();
    askForSheet();
    setText(dispensingTitleLabel, LabelEx::kText, Text("发药编号：") + dispensingRecordNumber);

    DeskSheet::RecolourQueue(pharmacyQueueGrid, row, QueueDesk::Pharmacy);
    if (m_queue.ToldOutOfDate()) {
        // A queue that may be out of date may show a status the visit has left (herbs handed out since would be
        // offered again): the sheet takes no stamp and offers no 发药 until the queue asked now gives the visit's own.
        stampDispensingStatus(Text());
        askForQueueRestampingTheOpenVisit();
        return 0;
    }
    stampDispensingStatus(ControlGetElementData_Text(pharmacyQueueGrid, kCellElement, row, 0, 3));
    return 0;
}

void PharmacyPage::askForSheet()
{
    if (!m_sheet.Ask(dispensingRecordNumber, [this] { Request_outpatient_3001(dispensingRecordNumber); })) {
        // No connection: the sheet will not come.
        sheetNotRead();
        return;
    }
    takePresses();
}

void PharmacyPage::withdrawSheet()
{
    dispensingRecordNumber = Text();
    DeskSheet::WithdrawSheet(pharmacyQueueGrid,
                             QueueDesk::Pharmacy,
                             dispensingHintLabel,
                             {&pharmacyWorkArea,
                              &dispensingScrollBox,
                              &dispensedStamp,
                              &notDispensedStamp,
                              &dispensingArrearsStamp,
                              &dispensingBlockedStamp});
}

void PharmacyPage::sheetNotRead()
{
    const Text notice = Text("没有读到") + DeskSheet::PatientOfVisit(dispensingQueueRows, m_sheet.Record())
                        + Text("的发药单，请在药房列表中再点一次该患者。");
    withdrawSheet();
    takePresses();
    // A pharmacist on another page meanwhile reads it on coming back.
    DeskSheet::Tell(host(), Index(), 4, notice, m_untoldNotice);
}

void PharmacyPage::stampDispensingStatus(const Text& status)
{
    PictureBoxEx* shown = nullptr;
    bool dispensable = false;
    if (status == Text("已发")) {
        shown = &dispensedStamp;
    } else if (status == Text("待发药")) {
        shown = &notDispensedStamp;
        dispensable = true;
    } else if (status == Text("欠费")) {
        shown = &dispensingArrearsStamp;
    } else if (status == Text("待收")) {
        shown = &dispensingBlockedStamp;
    }
    // A status the desk does not know stamps nothing and offers no 发药: the stamp and button of the visit shown
    // before would stand under this one.
    DeskSheet::Stamp(shown,
                     {&dispensedStamp, &notDispensedStamp, &dispensingArrearsStamp, &dispensingBlockedStamp},
                     dispensingScrollBox,
                     pharmacyWorkArea);
    dispenseButton.SetVisual(dispensable);
}

void PharmacyPage::emptySheet()
{
    for (ExuiControl* box : std::initializer_list<ExuiControl*>{
             &recipientEdit, &recipientPhoneEdit, &deliveryAddressEdit, &usageEdit, &adviceEdit}) {
        setText(*box, EditBoxEx::kText, Text());
    }
    setText(dosesLabel, LabelEx::kText, Text());
    DeskSheet::FillSheetLines(pharmacyDetailGrid, {});
    fitSheet();
}

void PharmacyPage::fitSheet()
{
    DeskSheet::FitSheet(pharmacyDetailGrid, usageEdit, adviceEdit, sheetBox);
    sheetPanel.SetHeight(sheetBox.GetTop() + sheetBox.GetHeight());
}

void PharmacyPage::takePresses()
{
    // A sheet on its way is no prescription to hand out or print.
    dispenseButton.SetDisabled(m_sheet.OnItsWay());
    printButton.SetDisabled(m_sheet.OnItsWay());
    // Nor are its recipient's boxes there to type in: the sheet's answer fills them, and the dispensing sends them.
    if (m_sheet.OnItsWay()) {
        m_recipientHold.Hold();
    } else {
        m_recipientHold.LetGo();
    }
}

void PharmacyPage::OnReply_outpatient_3001(const ServerReply& reply)
{
    // Only the reply to the look-up of the visit open now fills the sheet. One of a visit picked before (its reply
    // overtaken by a later pick) fills nothing and enters no print data.
    if (!m_sheet.Answers(reply)) {
        return;
    }
    m_sheet.Done();
    takePresses();
    PrintData += Text(kPrintSeparator) + reply.text;
    const auto sheet = ParseVisitSheet(reply, QueueDesk::Pharmacy);
    // A visit the pharmacy cannot read leaves no empty sheet to dispense; one without herbs (a fee-only visit)
    // keeps its sheet and status, and the notice says there is nothing to hand out.
    const Text notice = DeskSheet::SheetNotice(sheet, QueueDesk::Pharmacy);
    if (!notice.IsEmpty()) {
        host().ShowNotice(notice, 4);
    }
    if (!sheet) {
        withdrawSheet();
        return;
    }
    pharmacyDetailGrid.LockUpdate();
    DeskSheet::FillSheetLines(pharmacyDetailGrid, sheet->lines);
    setText(usageEdit, EditBoxEx::kText, sheet->usageLine);
    setText(adviceEdit, EditBoxEx::kText, sheet->adviceLine);
    setText(dosesLabel, LabelEx::kText, sheet->dosesText);
    fitSheet();
    pharmacyDetailGrid.UnlockUpdate();
    pharmacyDetailGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);

    setText(recipientEdit, EditBoxEx::kText, sheet->address.name);
    setText(recipientPhoneEdit, EditBoxEx::kText, sheet->address.phoneNumber);
    setText(deliveryAddressEdit, EditBoxEx::kText, sheet->address.address);
}

int32_t PharmacyPage::onDispenseClicked(const ControlEventArgs& /*args*/)
{
    if (m_sheet.OnItsWay()) {
        return 0;
    }
    const int32_t sw = host().ScreenWidth();
    const int32_t sh = host().ScreenHeight();
    m_dispensing.Release();
    setText(confirmPatientLabel, LabelEx::kText, textOf(dispensingNameEdit, EditBoxEx::kText));
    confirmBox.SetRect((sw - kConfirmWidth) / 2, (sh - kConfirmHeight) / 2 - 100, kConfirmWidth, kConfirmHeight);
    confirmBox.SetVisual(true);
    dispensingFilter.SetRect(0, 0, sw, sh);
    dispensingFilter.SetVisual(true);
    return 0;
}

int32_t PharmacyPage::onConfirmClicked(const ControlEventArgs& /*args*/)
{
    // One dispensing at a time: a second press before the reply would send it twice. A sheet on its way is no
    // prescription to hand out.
    if (m_dispensing.Busy() || m_sheet.OnItsWay()) {
        return 0;
    }
    JsonObject address;
    address.SetString("name", textOf(recipientEdit, EditBoxEx::kText));
    address.SetString("phone_number", textOf(recipientPhoneEdit, EditBoxEx::kText));
    address.SetString("address", textOf(deliveryAddressEdit, EditBoxEx::kText));
    if (!m_dispensing.Begin("outpatient_3002", dispensingRecordNumber)) {
        return 0;
    }
    m_dispensedVisit = dispensingRecordNumber;
    m_dispensingSent.emplace(dispensingRecordNumber,
                             QueuePressOutcome::RowOf(dispensingQueueRows, dispensingRecordNumber),
                             std::vector<std::string>{"reception_status_data"},
                             Text("已发药"));
    Request_outpatient_3002(dispensingRecordNumber, address);
    return 0;
}

int32_t PharmacyPage::onCancelClicked(const ControlEventArgs& /*args*/)
{
    confirmBox.SetVisual(false);
    dispensingFilter.SetVisual(false);
    return 0;
}

int32_t PharmacyPage::onCloseSheetClicked(const ControlEventArgs& /*args*/)
{
    MessageBox::Show("收费操作", "无法关闭当前发药单！", "确认");
    return 0;
}

void PharmacyPage::OnReply_outpatient_3002(const ServerReply& reply)
{
    const bool taken = ReplySucceeded(reply);
    // The dispensing this reply answers named its visit: the reply acts on that visit only.
    const Text dispensed = reply.request ? reply.request->record : Text();
    if (!m_dispensing.End(reply, taken)) {
        // The late reply of a dispensing told unknown: no sheet or confirmation changes; the queue shows what the
        // clinic did, and the person is told it.
        askForQueue();
        PressGuard::TellLate(reply, taken);
        return;
    }
    if (dispensed.IsEmpty() || dispensed != dispensingRecordNumber) {
        // The visit is no longer open: its row in the queue shows what the clinic did.
        askForQueue();
        return;
    }
    // Refused or not, the confirmation has had its answer: the page is not left dimmed. A refusal says so and
    // leaves the sheet as it was, to be dispensed again.
    confirmBox.SetVisual(false);
    dispensingFilter.SetVisual(false);
    if (!taken) {
        host().ShowNotice("发药失败，请核对该患者的收费状态后重试！", 4);
        return;
    }
    host().ShowNotice("发药完成！", 4);
    dispenseButton.SetVisual(false);
    DeskSheet::Stamp(&dispensedStamp,
                     {&dispensedStamp, &notDispensedStamp, &dispensingArrearsStamp, &dispensingBlockedStamp},
                     dispensingScrollBox,
                     pharmacyWorkArea);
    askForQueue();
}
