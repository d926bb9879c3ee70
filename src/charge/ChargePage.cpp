#include "charge/ChargePage.h"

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
#include "shell/api/ReplyTable.h"
#include "shell/api/SearchHints.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

using namespace PageTemplates;

namespace {

constexpr int32_t kScrollBoxStyle = 19;
constexpr int32_t kLeftWidth = 310;
constexpr int32_t kRightWidth = 465;
constexpr int32_t kBarHeight = 50;
// The sheet's panels leave room for the scroll box's vertical bar.
constexpr int32_t kScrollBarRoom = 20;
const char* const kPrintSeparator = "\r\n分割\r\n";
// The bar's items as the layout places them on its one row.
constexpr int32_t kTitleWidth = 300;
constexpr int32_t kBarItemTop = 8;
constexpr int32_t kDetailsPictureTop = 13;
constexpr int32_t kRefundTop = 7;
constexpr int32_t kArrearsMargin = 15;

void setText(ExuiControl& control, int32_t attribute, const Text& text)
{
    control.SetAttribute(attribute, ExuiValue(text));
}

// Where the arrears are shown: on the one row, the width of the amount and 60 more left of it; on a folded bar,
// at the first row's right end, the visit's title ending where they start.
void placeArrears(ChargePage& p)
{
    if (p.chargeWorkArea.GetHeight() <= kBarHeight) {
        p.arrearsLabel.SetLeft(p.chargeAmountEdit.GetLeft() - p.chargeAmountEdit.GetWidth() - 60);
        p.chargeTitleLabel.SetWidth(kTitleWidth);
        return;
    }
    p.arrearsLabel.SetLeft(p.chargeWorkArea.GetWidth() - p.arrearsLabel.GetWidth() - kArrearsMargin);
    p.chargeTitleLabel.SetWidth(std::min(kTitleWidth, p.arrearsLabel.GetLeft() - p.chargeTitleLabel.GetLeft()));
}

// Below 1920 the arrears, the amount and the three buttons leave no room beside the stamp and the visit's title:
// the bar folds into two rows, the amount and the buttons on the second, and the sheet starts under it. Where the
// one row holds them all (1920 and wider) the bar is the layout's.
void foldBar(ChargePage& p, int32_t sheetTop, int32_t sheetHeight)
{
    const int32_t arrearsLeft = p.chargeAmountEdit.GetLeft() - p.chargeAmountEdit.GetWidth() - 60;
    const int32_t lower = arrearsLeft < p.chargeTitleLabel.GetLeft() + kTitleWidth ? kBarHeight : 0;
    for (ExuiControl* item : std::initializer_list<ExuiControl*>{
             &p.chargeAmountEdit, &p.checkoutButton, &p.printButton, &p.closeSheetButton}) {
        item->SetTop(kBarItemTop + lower);
    }
    p.detailsPicture.SetTop(kDetailsPictureTop + lower);
    p.refundButton.SetTop(kRefundTop + lower);
    p.chargeWorkArea.SetHeight(kBarHeight + lower);
    p.chargeScrollBox.SetRect(
        p.chargeScrollBox.GetLeft(), sheetTop + lower, p.chargeScrollBox.GetWidth(), sheetHeight - lower);
    placeArrears(p);
}

} // namespace

ChargePage::ChargePage(PageHost& host)
    : Page(host, 2)
    , m_settling(checkout.settleButton,
                 {&checkoutGrid,
                  &checkout.closePicture,
                  &checkout.discountCombo,
                  &checkout.packageCombo,
                  &checkout.deductionAccountEdit,
                  &checkout.receivableEdit,
                  &checkout.receivedEdit,
                  &checkout.changeEdit})
{
    AddPart(checkout);
    m_settlement.OnResultUnknown([this] {
        // What was typed is there to edit again when the checkout is opened on the same bill.
        m_settling.LetGo();
        if (m_settlementSent) {
            m_settlementSent->ToldUnknown(RequestsInFlight::OnTheConnection().LastId());
        }
        showChargeList();
    });
    // Once the connection is back the queue is asked again, and the sheet that could not be asked meanwhile. A
    // checkout the cashier has opened again since (the box read on a list from the new connection) stays as they
    // have it, its sheet not read under it: the queue shows whether the clinic took the bill.
    m_settlement.OnReconnected([this] {
        if (checkout.checkoutPopup.GetVisual()) {
            askForQueueRestampingTheOpenVisit();
            return;
        }
        showChargeList();
    });
    // While the result is in doubt the queue is asked again, the open sheet following what it shows.
    m_settlement.OnRecheck([this] { askForQueueRestampingTheOpenVisit(); });
    m_sheet.OnNoAnswer([this] { sheetNotRead(); });
    m_packages.OnNoAnswer([this] { packagesNotRead(); });
    // Across the title band of the column right of the sheet, beside its title: the action bar holds the sheet's
    // boxes and buttons, and is hidden while no sheet is open.
    m_queue.TellOutOfDateOver(rightColumn, Text(), Notification::Placement::Top);
}

ChargePage::~ChargePage() = default;

void ChargePage::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::GridItemSelected, chargeQueueGrid, this, &ChargePage::onQueuePicked);
    actions.Add(Kind::GridElementClicked, chargeDetailGrid, this, &ChargePage::onSheetLineClicked);
    actions.Add(Kind::GridElementClicked, checkoutGrid, this, &ChargePage::onPaymentMethodClicked);
    actions.Add(Kind::GridKeyDown, checkoutGrid, this, &ChargePage::onPaymentMethodKey);
    actions.Add(Kind::ButtonClicked, checkoutButton, this, &ChargePage::onCheckoutClicked);
    actions.Add(Kind::ButtonClicked, printButton, [this](const ControlEventArgs&) {
        if (!m_sheet.OnItsWay()) {
            host().OpenPrintWindow();
        }
        return 0;
    });
    actions.Add(Kind::ButtonClicked, checkout.settleButton, this, &ChargePage::onSettleClicked);
    actions.Add(Kind::ButtonClicked, closeSheetButton, this, &ChargePage::onCloseSheetClicked);
    actions.Add(Kind::PictureBoxClicked, checkout.closePicture, this, &ChargePage::onCloseCheckoutClicked);
    actions.Add(Kind::ComboBoxTextChanged, checkout.discountCombo, this, &ChargePage::onDiscountChanged);
    actions.Add(Kind::EditBoxTextChanged, checkout.receivedEdit, this, &ChargePage::onReceivedChanged);
    actions.Add(Kind::ComboBoxItemSelected, checkout.packageCombo, this, &ChargePage::onPackageChosen);
    AddSearchHint(actions, searchBox, searchHint);
}

void ChargePage::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_2000", this, &ChargePage::OnReply_outpatient_2000);
    replies.Add("outpatient_2001", this, &ChargePage::OnReply_outpatient_2001);
    replies.Add("outpatient_2002", this, &ChargePage::OnReply_outpatient_2002);
    replies.Add("outpatient_2003", this, &ChargePage::OnReply_outpatient_2003);
}

void ChargePage::Build()
{
    ApplyStyles({
        {&chargeQueueGrid, 1, 1},
        {&chargeDetailGrid, 1, kAsLaidOut},
        {&checkoutGrid, kAsLaidOut, 1},
    });
    checkoutScrollBox.SetAttribute(kScrollBoxStyle, 1);
    BuildCardList(chargeQueueGrid, QueueCards());
}

void ChargePage::Layout(bool current)
{
    if (current) {
        FillChargePage();
    }
}

void ChargePage::Enter()
{
    Layout(true);
    askForQueue();
    DeskSheet::TellUntold(host(), 3, m_untoldNotice);
}

void ChargePage::askForQueueRestampingTheOpenVisit()
{
    m_restampOpenVisit = true;
    askForQueue();
}

void ChargePage::askForQueue()
{
    m_queue.Ask([] { Request_outpatient_2000(); });
}

void ChargePage::FillChargePage()
{
    const int32_t sw = host().ScreenWidth();
    const int32_t sh = host().ScreenHeight();
    // The columns end at the foot of the window's inside; the sheet below its bar ends a pixel above.
    const int32_t columnHeight = host().PageHeight();

    leftColumn.SetRect(0, 0, kLeftWidth, columnHeight);
    searchBar.SetWidth(leftColumn.GetWidth());
    // Below its search bar the queue ends with its column: its last rows and its scroll bar's foot show.
    chargeQueueGrid.SetRect(
        0, searchBar.GetHeight(), leftColumn.GetWidth() - 1, leftColumn.GetHeight() - searchBar.GetHeight());
    searchBox.SetWidth(searchBar.GetWidth() - 10);
    searchButton.SetLeft(searchBox.GetWidth() - searchButton.GetWidth() - 5);
    chargeHintLabel.SetRect(kLeftWidth, 1, sw - 775, sh);
    chargeHintLabel.SetVisual(chargeRecordNumber.IsEmpty());
    chargeWorkArea.SetRect(309, 0, sw - 773, kBarHeight);
    chargeScrollBox.SetRect(309, 49, sw - 773, columnHeight - 50);
    closeSheetButton.SetLeft(chargeWorkArea.GetWidth() - closeSheetButton.GetWidth() - 15);
    printButton.SetLeft(closeSheetButton.GetLeft() - printButton.GetWidth() - 15);
    checkoutButton.SetLeft(printButton.GetLeft() - checkoutButton.GetWidth() - 15);
    // The refund button takes the charge button's place; only one of them shows at a time.
    refundButton.SetLeft(printButton.GetLeft() - checkoutButton.GetWidth() - 15);
    refundButton.SetTop(kRefundTop);
    detailsPicture.SetLeft(checkoutButton.GetLeft() - detailsPicture.GetWidth() - 20);
    chargeAmountEdit.SetLeft(detailsPicture.GetLeft() - chargeAmountEdit.GetWidth());
    foldBar(*this, 49, columnHeight - 50);

    // The sheet's panels span the scroll box less its bar.
    const int32_t panelWidth = chargeScrollBox.GetWidth() - kScrollBarRoom;
    for (ExuiControl* panel : std::initializer_list<ExuiControl*>{&patientGroup, &deliveryGroup, &sheetBox}) {
        panel->SetWidth(panelWidth);
    }
    usageEdit.SetWidth(sheetBox.GetWidth() + 2);
    adviceEdit.SetWidth(sheetBox.GetWidth() + 2);
    dosesLabel.SetRect(adviceEdit.GetWidth() - 115, 10, 100, 30);
    deliveryAddressEdit.SetWidth(deliveryGroup.GetWidth() - deliveryAddressEdit.GetLeft() - 10);
    rightColumn.SetRect(sw - kRightWidth, 0, kRightWidth, columnHeight);

    // On the smaller screens the patient's fields shrink to stay inside their panel.
    PageTemplates::FitRow({&chargeNameEdit, &chargeGenderCombo, &chargeAgeEdit, &chargePhoneEdit},
                          patientGroup.GetWidth() - 10);
    DeskSheet::BuildSheetHeader(chargeDetailGrid, sheetBox.GetWidth(), 270, 0);
}

// --- the queue and the sheet ------------------------------------------------------------------------------------

void ChargePage::OnReply_outpatient_2000(const ServerReply& reply)
{
    // An answer to a queue asked for before the one awaited now is followed by that one's.
    if (!m_queue.Answers(reply)) {
        return;
    }
    const auto rows = ParseVisitQueue(reply, QueueDesk::Charge);
    if (!rows) {
        m_queue.Done(reply);
        return;
    }
    chargeQueueRows.Clear();
    for (const QueueRow& row : *rows) {
        chargeQueueRows.Add(row.rowText);
    }
    DeskSheet::FillQueue(chargeQueueGrid, *rows);
    m_queue.Done(reply);
    // A settlement told unknown, found out in the queue asked since: told once, in its box or where the person is.
    if (m_settlementSent && m_settlement.InDoubt() && reply.request && m_settlementSent->Shows(reply.request->id)) {
        if (const std::optional<bool> done = m_settlementSent->Outcome(*rows)) {
            // Done, a checkout still open on the bill takes no second 完成收费 until it is opened again. Not shown yet,
            // it may still be done: the queues asked later are read too.
            if (*done) {
                m_settlement.FoundTaken();
                m_settlementSent.reset();
            } else {
                m_settlement.Found(false);
            }
        }
    }
    if (!std::exchange(m_restampOpenVisit, false)) {
        return;
    }
    // After an unknown result the open sheet shows what the clinic holds, so that a visit it has settled offers no
    // second charge.
    const std::optional<size_t> open = DeskSheet::RowOfVisit(*rows, chargeRecordNumber);
    if (open) {
        const Text& status = (*rows)[*open].status;
        stampPaymentStatus(status == Text("已发药") ? Text("已收") : status);
        // The open visit's row stays marked, as its pick left it: its texts are drawn white on the mark.
        chargeQueueGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, static_cast<int32_t>(*open));
        DeskSheet::RecolourQueue(chargeQueueGrid, static_cast<int32_t>(*open), QueueDesk::Charge);
    }
}

int32_t ChargePage::onQueuePicked(const ControlEventArgs& args)
{
    const int32_t row = args.values[0];
    if (args.values[3] != AdvancedGridEx::kItemPickCode || row < 0
        || static_cast<size_t>(row) >= chargeQueueRows.Count()) {
        return 0;
    }
    const Text rowText = chargeQueueRows.Get(static_cast<size_t>(row));
    // The print data starts afresh with every pick: nothing of the visit picked before stays in it.
    PrintData = rowText;
    JsonObject visit;
    visit.Parse(rowText);

    chargeScrollBox.SetFocus();
    chargeHintLabel.SetVisual(false);
    chargeWorkArea.SetVisual(true);
    chargeScrollBox.SetVisual(true);
    chargePatientId = visit.GetString("patient_id");
    chargeRecordNumber = visit.GetString("medical_record_number");
    chargePhoneNumber = visit.GetString("phone_number");
    setText(chargeNameEdit, EditBoxEx::kText, visit.GetString("name"));
    setText(chargeAgeEdit, EditBoxEx::kText, visit.GetString("age"));
    setText(chargePhoneEdit, EditBoxEx::kText, chargePhoneNumber);
    chargeGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ReplyGenderEntry(visit.GetString("gender")));
    // A package lookup still on its way was asked for the visit picked before; one still waiting for its turn is
    // never sent.
    m_picksAfter = RequestsInFlight::OnTheConnection().LastId();
    m_packages.Done();

    // Until its own sheet comes, the visit shows its header only: nothing of the visit shown before stays.
    emptySheet();
    askForSheet();
    setText(chargeTitleLabel, LabelEx::kText, Text("病历编号：") + chargeRecordNumber);

    DeskSheet::RecolourQueue(chargeQueueGrid, row, QueueDesk::Charge);
    if (m_queue.ToldOutOfDate()) {
        // A queue that may be out of date may show a status the visit has left (a bill settled since would be
        // offered for charging again): the sheet takes no stamp and offers neither 收费 nor 退费 until the queue
        // asked now gives the visit's own.
        stampPaymentStatus(Text());
        askForQueueRestampingTheOpenVisit();
        return 0;
    }
    const Text status = ControlGetElementData_Text(chargeQueueGrid, kCellElement, row, 0, 3);
    stampPaymentStatus(status == Text("已发药") ? Text("已收") : status);
    return 0;
}

void ChargePage::emptySheet()
{
    for (ExuiControl* box : std::initializer_list<ExuiControl*>{
             &recipientEdit, &recipientPhoneEdit, &deliveryAddressEdit, &chargeAmountEdit, &usageEdit, &adviceEdit}) {
        setText(*box, EditBoxEx::kText, Text());
    }
    setText(arrearsLabel, LabelEx::kText, Text());
    arrearsLabel.SetVisual(false);
    setText(dosesLabel, LabelEx::kText, Text());
    chargeFeeItems = Text();
    DeskSheet::FillSheetLines(chargeDetailGrid, {});
    fitSheet();
}

void ChargePage::fitSheet()
{
    DeskSheet::FitSheet(chargeDetailGrid, usageEdit, adviceEdit, sheetBox);
}

void ChargePage::askForSheet()
{
    if (!m_sheet.Ask(chargeRecordNumber, [this] { Request_outpatient_2001(chargeRecordNumber); })) {
        // No connection: the sheet will not come.
        sheetNotRead();
        return;
    }
    takePresses();
}

void ChargePage::withdrawSheet()
{
    chargeRecordNumber = Text();
    m_packages.Done();
    DeskSheet::WithdrawSheet(
        chargeQueueGrid,
        QueueDesk::Charge,
        chargeHintLabel,
        {&chargeWorkArea, &chargeScrollBox, &chargePaidStamp, &chargeArrearsStamp, &chargeUnpaidStamp, &arrearsLabel});
}

void ChargePage::sheetNotRead()
{
    const Text notice = Text("没有读到") + DeskSheet::PatientOfVisit(chargeQueueRows, m_sheet.Record())
                        + Text("的收费单，请在收费列表中再点一次该患者。");
    withdrawSheet();
    takePresses();
    // A cashier on another page meanwhile reads it on coming back.
    DeskSheet::Tell(host(), Index(), 3, notice, m_untoldNotice);
}

void ChargePage::takePresses()
{
    // A sheet on its way is no bill to charge, refund or print.
    for (ExuiControl* button : std::initializer_list<ExuiControl*>{&checkoutButton, &refundButton, &printButton}) {
        button->SetDisabled(m_sheet.OnItsWay());
    }
    // Nor are its recipient's boxes there to type in: the sheet's answer fills them.
    if (m_sheet.OnItsWay()) {
        m_recipientHold.Hold();
    } else {
        m_recipientHold.LetGo();
    }
}

bool ChargePage::stampPaymentStatus(const Text& status)
{
    PictureBoxEx* shown = nullptr;
    if (status == Text("已收")) {
        shown = &chargePaidStamp;
    } else if (status == Text("欠费")) {
        shown = &chargeArrearsStamp;
    } else if (status == Text("待收")) {
        shown = &chargeUnpaidStamp;
    }
    DeskSheet::Stamp(
        shown, {&chargePaidStamp, &chargeArrearsStamp, &chargeUnpaidStamp}, chargeScrollBox, chargeWorkArea);
    // A status the desk does not know stamps nothing and offers no press: the stamp and button of the visit shown
    // before would stand under this one.
    checkoutButton.SetVisual(shown != nullptr && shown != &chargePaidStamp);
    refundButton.SetVisual(shown == &chargePaidStamp);
    return shown != nullptr;
}

void ChargePage::OnReply_outpatient_2001(const ServerReply& reply)
{
    // Only the reply to the look-up of the visit open now fills the sheet. One of a visit picked before (its reply
    // overtaken by a later pick) fills nothing and enters no print data.
    if (!m_sheet.Answers(reply)) {
        return;
    }
    m_sheet.Done();
    takePresses();
    PrintData += Text(kPrintSeparator) + reply.text;
    const auto sheet = ParseVisitSheet(reply, QueueDesk::Charge);
    // A visit the desk cannot read is never shown as an empty bill. One with nothing to charge keeps its sheet
    // (0.00), so that it can still be settled, and the notice says there is nothing on it.
    const Text notice = DeskSheet::SheetNotice(sheet, QueueDesk::Charge);
    if (!notice.IsEmpty()) {
        host().ShowNotice(notice, 3);
    }
    if (!sheet) {
        withdrawSheet();
        return;
    }
    // A visit without a delivery address shows none, rather than the previous patient's.
    const DeliveryAddress none;
    const DeliveryAddress& address = sheet->addressId.IsEmpty() ? none : sheet->address;
    setText(recipientEdit, EditBoxEx::kText, address.name);
    setText(recipientPhoneEdit, EditBoxEx::kText, address.phoneNumber);
    setText(deliveryAddressEdit, EditBoxEx::kText, address.address);

    placeArrears(*this);
    setText(arrearsLabel, LabelEx::kText, sheet->arrearsText);
    arrearsLabel.SetVisual(!sheet->arrearsText.IsEmpty());
    setText(chargeAmountEdit, EditBoxEx::kText, sheet->amount);

    chargeDetailGrid.LockUpdate();
    chargeFeeItems = sheet->feeItemsText;
    DeskSheet::FillSheetLines(chargeDetailGrid, sheet->lines);
    setText(usageEdit, EditBoxEx::kText, sheet->usageLine);
    setText(adviceEdit, EditBoxEx::kText, sheet->adviceLine);
    setText(dosesLabel, LabelEx::kText, sheet->dosesText);
    fitSheet();
    chargeDetailGrid.UnlockUpdate();
    chargeDetailGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
}

int32_t ChargePage::onSheetLineClicked(const ControlEventArgs& args)
{
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    // The header row holds captions, not lines to charge.
    if (args.values[0] != AdvancedGridEx::kElementClickCode || row < 1 || column == 7 || m_sheet.OnItsWay()) {
        return 0;
    }
    AdvancedGridEx& grid = chargeDetailGrid;
    const bool ticked = ControlGetElementData_Text(grid, kCellElement, row, 0, 0, ElementProperty::kState) == Text("1");
    // A click on the tick box itself has turned it already: the kit turns a check before it reports the click.
    const bool turned = column == 0 && args.values[3] == 0;
    bool tick = turned ? ticked : !ticked;
    if (ControlGetElementData_Text(grid, kCellElement, row, 7, 0) == Text("自备")) {
        Notification::PopUp(
            grid, Text("收费操作"), Text("需要患者自备的药品，无法选中进行收费！"), Text("确定&&取消"), 1, 2000);
        tick = false;
    }
    ControlSetElementData_Select(grid, kCellElement, row, 0, 0, ElementProperty::kState, tick ? 1 : 0, Text(), 0);
    return 0;
}

int32_t ChargePage::onCloseSheetClicked(const ControlEventArgs& /*args*/)
{
    MessageBox::Show("收费操作", "无法关闭当前收费单！", "确认");
    return 0;
}
