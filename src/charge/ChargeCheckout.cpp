// The charge page's checkout: the pop-up's payment methods and amounts, the discount, the change, settling the
// visit and the replies that answer the settlement and the package lookup.
#include "charge/ChargePage.h"
#include "charge/DeskSheet.h"
#include "common/Number.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/TypedAmount.h"
#include "core/replies/ChargeReplies.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

constexpr int32_t kMethodColumnWidth = 140;
constexpr int32_t kMethodRowHeight = 60;
constexpr int32_t kPopupWidth = 785;
constexpr int32_t kPopupHeight = 455;
const char* const kPrintSeparator = "\r\n分割\r\n";
const char* const kMemberAccount = "会员账号";
const char* const kAmountMarker = "应收金额：¥ ";
const char* const kAmountEnd = " 元";
const char* const kArrearsMarker = "欠费金额：-";

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

void setText(ExuiControl& control, int32_t attribute, const Text& text)
{
    control.SetAttribute(attribute, ExuiValue(text));
}

// The part of `text` after `left` up to the next `right` (or the end); empty when `left` is missing.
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

// The part of `text` after the first `marker`; empty when the marker is missing.
Text after(const Text& text, const Text& marker)
{
    const size_t at = text.Find(marker);
    return at == Text::npos ? Text() : text.Mid(at + marker.Length());
}

Text before(const Text& text, const Text& marker)
{
    const size_t at = text.Find(marker);
    return at == Text::npos ? Text() : text.Left(at);
}

double number(const Text& text)
{
    return Number::ParseLeading(text);
}

// A figure the checkout works out: never "-0.00".
Text money(double value)
{
    return TypedAmount::Figure(value, 2);
}

const char* const kDiscountBox = "折扣";
constexpr int kMostTenths = 10;

// The discount is tenths of the price, from 0 (free) to 10 (none); an empty box means no discount rather than a
// free visit.
std::optional<Text> discountRefusal(const Text& text)
{
    return TypedAmount::RangeRefusal(kDiscountBox, text, 0, kMostTenths, TypedAmount::EmptyIs::Allowed);
}

double discountTenths(const Text& text)
{
    const Text value = TypedAmount::Value(text);
    return value.IsEmpty() ? double(kMostTenths) : number(value);
}

// The payment methods, three a row, with their caption colours.
struct Method
{
    const char* caption;
    uint32_t colour;
};
constexpr int32_t kMethodsPerRow = 3;
const Method kMethods[] = {{kMemberAccount, kGrey},
                           {"微信支付", kGrey},
                           {"支付宝", kGrey},
                           {"银行卡", kGrey},
                           {"欠费", 0xFFFF8000u},
                           {"免单", 0xFF808080u}};
constexpr int32_t kMethodCount = static_cast<int32_t>(std::size(kMethods));

// Virtual-key codes the method grid answers.
constexpr int32_t kKeyEnter = 0x0D;
constexpr int32_t kKeySpace = 0x20;
constexpr int32_t kKeyLeft = 0x25;
constexpr int32_t kKeyUp = 0x26;
constexpr int32_t kKeyRight = 0x27;
constexpr int32_t kKeyDown = 0x28;

} // namespace

void ChargePage::ShowCheckoutPanel()
{
    CheckoutPanel& c = checkout;
    AdvancedGridEx& grid = checkoutGrid;
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t column = 0; column < 3; ++column) {
        InsertColumn_AdvancedGridEx(grid, -1, 1, kMethodColumnWidth);
        ControlInsertElement(grid, column, -1, 1);
    }
    InsertItem_AdvancedGridEx(grid, -1, 1, 0, kMethodRowHeight);
    int32_t j = 0;
    for (const Method& method : kMethods) {
        if (j == 3) {
            InsertItem_AdvancedGridEx(grid, -1, 1, 0, kMethodRowHeight);
            j = 0;
        }
        ControlSetElementAttribute_Button(grid, j, 0, 20, 5, 110, 40, host().ElementSkin(508), fontYaHei16);
        ControlSetElementData_Button(grid,
                                     kCellElement,
                                     grid.GetItemCount() - 1,
                                     j,
                                     0,
                                     ElementProperty::kAll,
                                     0,
                                     0,
                                     Text(method.caption),
                                     method.colour);
        SetColumnAttribute_AdvancedGridEx(grid, j, kMethodColumnWidth);
        ++j;
    }
    grid.SetHeight(grid.GetItemCount() * kMethodRowHeight);
    // The keys start on the method chosen now: the one the button shows, or the member's packages.
    int32_t chosen = 0;
    if (c.paymentMethodButton.GetVisual()) {
        const Text caption = textOf(c.paymentMethodButton, ButtonEx::kCaption);
        for (int32_t i = 0; i < kMethodCount; ++i) {
            if (caption == Text(kMethods[i].caption)) {
                chosen = i;
            }
        }
    }
    markPaymentMethod(chosen / kMethodsPerRow, chosen % kMethodsPerRow);
    grid.UnlockUpdate();

    const Text arrearsShown = textOf(arrearsLabel, LabelEx::kText);
    const Text arrears = after(arrearsShown, kArrearsMarker);
    const Text amount = textOf(chargeAmountEdit, EditBoxEx::kText);
    setText(c.checkoutAmountLabel, LabelEx::kText, Text(kAmountMarker) + amount + Text(kAmountEnd));
    if (!arrearsShown.IsEmpty()) {
        setText(c.arrearsLine, LabelEx::kText, Text("有欠费：") + arrears);
        setText(c.receivableEdit, EditBoxEx::kText, arrears);
        arrearsLabel.SetVisual(true);
    } else {
        setText(c.arrearsLine, LabelEx::kText, Text());
        setText(c.receivableEdit, EditBoxEx::kText, amount);
        arrearsLabel.SetVisual(false);
    }
    setText(c.receivedEdit, EditBoxEx::kText, Text());
    const bool amountMode = c.paymentMethodButton.GetVisual();
    setText(c.receivableCaption, LabelEx::kText, amountMode ? "应收金额" : "套餐次数");
    setText(c.receivedCaption, LabelEx::kText, amountMode ? "实收金额" : "扣费次数");
    setText(c.changeCaption, LabelEx::kText, amountMode ? "找回金额" : "剩余次数");
    setText(c.packageCombo, ComboBoxEx::kText, Text());
    // Every checkout starts at full price: a discount chosen for the last patient is not this one's.
    c.discountCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
    m_discountText = textOf(c.discountCombo, ComboBoxEx::kText);
    if (amountMode) {
        // The change starts at what is still to be received, never at the last patient's.
        applyDiscount();
        return;
    }
    // Paying from a package: the counts are those of a package of this visit's lookup, none until one is chosen.
    setText(c.discountAmountLabel, LabelEx::kText, money(0));
    setText(c.receivableEdit, EditBoxEx::kText, Text());
    setText(c.changeEdit, EditBoxEx::kText, Text());
}

double ChargePage::receivableBase() const
{
    // A visit in arrears is settled for what it still owes, whichever way it is paid.
    const Text arrearsShown = textOf(arrearsLabel, LabelEx::kText);
    if (!arrearsShown.IsEmpty()) {
        return number(after(arrearsShown, kArrearsMarker));
    }
    return number(between(textOf(checkout.checkoutAmountLabel, LabelEx::kText), kAmountMarker, kAmountEnd));
}

void ChargePage::applyDiscount()
{
    CheckoutPanel& c = checkout;
    const double base = receivableBase();
    const double discount = base - base * discountTenths(m_discountText) / kMostTenths;
    setText(c.discountAmountLabel, LabelEx::kText, money(discount));
    setText(c.receivableEdit, EditBoxEx::kText, money(base - discount));
    // What was received stays received: a discount chosen after it changes what is given back, not what is owed.
    workOutChange();
}

Text ChargePage::checkoutKey() const
{
    return chargeRecordNumber + Text("|") + textOf(chargeAmountEdit, EditBoxEx::kText) + Text("|")
           + textOf(arrearsLabel, LabelEx::kText);
}

void ChargePage::showChargeList()
{
    // Refreshed where it stands: a person who has gone to another page meanwhile stays there, with what they opened.
    askForQueueRestampingTheOpenVisit();
    // Shown again once the connection is back, the list leaves alone a visit the cashier has picked since.
    if (chargeRecordNumber != m_settledVisit) {
        return;
    }
    // What the cashier typed stays in the checkout's boxes, for the same bill: whether the clinic took it shows in
    // the queue and on the sheet, which the checkout and its cover would hide.
    if (checkout.checkoutPopup.GetVisual()) {
        m_keptCheckout = checkoutKey();
        checkout.Close();
    }
    // A connection that is down, or that the desk is about to make again, would never bring the sheet: it is asked
    // for once the connection is back.
    if (!chargeRecordNumber.IsEmpty() && host().ServerConnected() && !RequestsInFlight::OnTheConnection().OrderLost()) {
        askForSheet();
    }
}

int32_t ChargePage::onCheckoutClicked(const ControlEventArgs& /*args*/)
{
    CheckoutPanel& c = checkout;
    if (m_sheet.OnItsWay()) {
        return 0;
    }
    m_settlement.Release();
    // The checkout closed on a sheet the clinic has not changed since (by its close, by Escape or by an unknown
    // result) comes back as the cashier left it, its package lookup included: nothing typed is lost.
    const bool kept = !m_keptCheckout.IsEmpty() && m_keptCheckout == checkoutKey();
    m_keptCheckout = Text();
    if (!kept) {
        c.CloseNotices();
        ShowCheckoutPanel();
        askForPackages();
    } else if (m_rowsLookup == 0 && !m_packages.OnItsWay()) {
        // The packages of the checkout as it was left never came: they are asked for again.
        askForPackages();
    }
    const int32_t sw = host().ScreenWidth();
    const int32_t sh = host().ScreenHeight();
    c.checkoutPopup.SetRect(chargeScrollBox.GetLeft() + (chargeScrollBox.GetWidth() - c.checkoutPopup.GetWidth()) / 2,
                            (sh - c.checkoutPopup.GetHeight()) / 2 - 50,
                            kPopupWidth,
                            kPopupHeight);
    c.checkoutPopup.SetVisual(true);
    c.checkoutFilter.SetRect(0, 0, sw, sh);
    c.checkoutFilter.SetVisual(true);
    // The keys go to the payment methods first, as the pointer would.
    checkoutGrid.SetFocus();
    return 0;
}

int32_t ChargePage::onCloseCheckoutClicked(const ControlEventArgs& /*args*/)
{
    // Escape presses this close too: what was chosen and typed is kept for this bill.
    if (checkout.checkoutPopup.GetVisual()) {
        m_keptCheckout = checkoutKey();
    }
    checkout.Close();
    return 0;
}

int32_t ChargePage::onPaymentMethodClicked(const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    CheckoutPanel& c = checkout;
    const Text caption =
        ControlGetElementData_Text(checkoutGrid, kCellElement, args.values[1], args.values[2], args.values[3]);
    if (!caption.IsEmpty()) {
        markPaymentMethod(args.values[1], args.values[2]);
    }
    const bool package = caption == Text(kMemberAccount);
    if (package) {
        setText(c.packageCombo, ComboBoxEx::kText, Text());
        m_chosenPackage.reset();
        c.paymentMethodButton.SetVisual(false);
        c.paymentMethodButton.SetRect(0, 0, 0, 0);
    } else {
        c.paymentMethodButton.SetRect(0, 0, c.paymentMethodArea.GetWidth(), c.paymentMethodArea.GetHeight());
        setText(c.paymentMethodButton, ButtonEx::kCaption, caption);
        c.paymentMethodButton.SetVisual(true);
    }
    for (ExuiControl* control :
         std::initializer_list<ExuiControl*>{&c.discountCombo, &c.discountAmountLabel, &c.discountStrike}) {
        control->SetVisual(!package);
    }
    setText(c.receivableCaption, LabelEx::kText, package ? "套餐次数" : "应收金额");
    setText(c.receivedCaption, LabelEx::kText, package ? "扣费次数" : "实收金额");
    setText(c.changeCaption, LabelEx::kText, package ? "剩余次数" : "找回金额");
    // Nothing is received until the cashier types it: an empty box is refused at settling, never taken as 0.
    setText(c.receivedEdit, EditBoxEx::kText, Text());
    if (package) {
        // The money figures are no package's counts: the boxes wait for the package chosen.
        setText(c.receivableEdit, EditBoxEx::kText, Text());
        setText(c.changeEdit, EditBoxEx::kText, Text());
        return 0;
    }
    applyDiscount();
    return 0;
}

void ChargePage::markPaymentMethod(int32_t row, int32_t column)
{
    AdvancedGridEx& grid = checkoutGrid;
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row);
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentColumn, column);
    for (int32_t i = 0; i < kMethodCount; ++i) {
        const int32_t r = i / kMethodsPerRow;
        const int32_t col = i % kMethodsPerRow;
        const uint32_t colour = r == row && col == column ? kChosenBlue : kMethods[i].colour;
        ControlSetElementData_Button(
            grid, kCellElement, r, col, 0, ElementProperty::kAll, 0, 0, Text(kMethods[i].caption), colour);
    }
}

int32_t ChargePage::onPaymentMethodKey(const ControlEventArgs& args)
{
    const AdvancedGridEx& grid = checkoutGrid;
    int32_t row =
        std::max<int32_t>(0, static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt()));
    int32_t column =
        std::max<int32_t>(0, static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentColumn).ToInt()));
    switch (args.values[2]) {
    case kKeyEnter:
    case kKeySpace: {
        ControlEventArgs click;
        click.values = {AdvancedGridEx::kElementClickCode, row, column, 0, 0, 0, 0, 0};
        return onPaymentMethodClicked(click);
    }
    case kKeyLeft:
        column = std::max(0, column - 1);
        break;
    case kKeyRight:
        column = std::min(kMethodsPerRow - 1, column + 1);
        break;
    case kKeyUp:
        row = std::max(0, row - 1);
        break;
    case kKeyDown:
        row = std::min((kMethodCount - 1) / kMethodsPerRow, row + 1);
        break;
    default:
        return 0;
    }
    markPaymentMethod(row, column);
    return 0;
}

bool ChargePage::takeDiscount()
{
    CheckoutPanel& c = checkout;
    const Text typed = textOf(c.discountCombo, ComboBoxEx::kText);
    // The digits typed straight on after a refused point are its fraction: ".5" is never a discount of 5.
    const std::optional<Text> refusal =
        c.discountCombo.DigitsAfterARefusedPoint() ? discountRefusal(Text(".")) : discountRefusal(typed);
    if (refusal) {
        c.ShowNotice(*refusal);
        // The box goes back to the discount the amounts show, so that what it reads is what is charged; a key
        // refused as it is typed is taken back alone, the caret and selection as they were, for the keys after it.
        c.discountCombo.RefuseEdit();
        if (textOf(c.discountCombo, ComboBoxEx::kText) != m_discountText) {
            setText(c.discountCombo, ComboBoxEx::kText, m_discountText);
        }
        return false;
    }
    m_discountText = typed;
    return true;
}

int32_t ChargePage::onDiscountChanged(const ControlEventArgs& /*args*/)
{
    // A discount outside 0 to 10 would raise the bill or pay the patient: it is refused and changes nothing.
    if (takeDiscount()) {
        applyDiscount();
    }
    return 0;
}

int32_t ChargePage::onReceivedChanged(const ControlEventArgs& /*args*/)
{
    workOutChange();
    return 0;
}

void ChargePage::workOutChange()
{
    CheckoutPanel& c = checkout;
    const Text receivable = textOf(c.receivableEdit, EditBoxEx::kText);
    const Text typed = textOf(c.receivedEdit, EditBoxEx::kText);
    const bool amountMode = c.paymentMethodButton.GetVisual();
    // The figure is worked out from what 完成收费 would send, read as it reads it: a text it refuses ("1e3", "100。5",
    // a full-width digit) gives no figure, nor does a package not yet chosen. An empty box is nothing received yet.
    std::optional<double> received;
    if (amountMode) {
        received = TypedAmount::ReadMoney(typed, TypedAmount::EmptyIs::Allowed);
    } else if (m_chosenPackage && (TypedAmount::Value(typed).IsEmpty() || !deductionRefusal(Text(), typed))) {
        received = number(TypedAmount::Value(typed));
    }
    if (!received) {
        setText(c.changeEdit, EditBoxEx::kText, Text());
        return;
    }
    double change = 0;
    if (amountMode) {
        change = *received - number(receivable);
    } else {
        // A package shows its counts as recharge（+gift）.
        change = number(before(receivable, "（")) + number(between(receivable, "+", "）")) - *received;
    }
    setText(c.changeEdit, EditBoxEx::kText, money(change));
}

int32_t ChargePage::onSettleClicked(const ControlEventArgs& /*args*/)
{
    CheckoutPanel& c = checkout;
    // One settlement at a time: a second press before the reply would charge the visit twice. A sheet on its way
    // is no bill to settle.
    if (m_settlement.Busy() || m_sheet.OnItsWay()) {
        return 0;
    }
    const Text received = textOf(c.receivedEdit, EditBoxEx::kText);
    if (received.IsEmpty()) {
        c.ShowNotice("请先输入实收金额！");
        return 0;
    }
    // Only what is still owed goes as unpaid: the change text below zero, else nothing owed.
    const Text change = textOf(c.changeEdit, EditBoxEx::kText);
    const bool owing = number(change) < 0;
    const Text status = owing ? "欠费" : "已收";
    const Text unpaid = owing ? change : Text("0.00");
    if (!c.paymentMethodButton.GetVisual()) {
        return settleFromPackage(received, status, unpaid);
    }
    // The amount received goes as a figure of money: the trimmed number, to the cent.
    if (const std::optional<Text> refusal = TypedAmount::MoneyRefusal("实收金额", received)) {
        c.ShowNotice(*refusal);
        return 0;
    }
    // The amounts shown were worked out with the discount last taken: one typed since and refused is not sent.
    if (c.discountCombo.GetVisual() && !takeDiscount()) {
        return 0;
    }
    const Text packages = PackagesSoldWithVisit(chargeFeeItems);
    chargeFeeItems = packages;
    if (!m_settlement.Begin("outpatient_2002", chargeRecordNumber)) {
        return 0;
    }
    m_settling.Hold(Text("正在收费…"));
    settlementSent(status);
    // Nothing is deducted from a package by this settlement.
    m_pendingDeduction.reset();
    Request_outpatient_2002(chargeRecordNumber,
                            chargePatientId,
                            textOf(c.paymentMethodButton, ButtonEx::kCaption),
                            status,
                            TypedAmount::Value(received),
                            unpaid,
                            packages,
                            chargePhoneNumber,
                            Text());
    askForQueue();
    return 0;
}

// The settlement about to go: its visit, and what its queue row shows once the clinic has taken it (the status it
// sets, and what the visit has received).
void ChargePage::settlementSent(const Text& status)
{
    m_settledVisit = chargeRecordNumber;
    m_settlementSent.emplace(chargeRecordNumber,
                             QueuePressOutcome::RowOf(chargeQueueRows, chargeRecordNumber),
                             std::vector<std::string>{"reception_status_data", "actual_received_amount"},
                             status);
}

void ChargePage::OnReply_outpatient_2002(const ServerReply& reply)
{
    const auto status = ParsePaymentReply(reply);
    // The settlement this reply answers named its visit: the reply acts on that visit only.
    const Text settled = reply.request ? reply.request->record : Text();
    if (!m_settlement.End(reply, status.has_value())) {
        // The late reply of a settlement told unknown: the checkout, the sheet and what was typed stay as they are;
        // the queue shows what the clinic did, and the person is told it.
        askForQueue();
        PressGuard::TellLate(reply, status.has_value());
        return;
    }
    m_settling.LetGo();
    confirmPackageDeduction(status.has_value());
    if (settled.IsEmpty() || settled != chargeRecordNumber) {
        // The visit is no longer open: its row in the queue shows what the clinic did.
        askForQueue();
        return;
    }
    // The bill's print data holds this visit's replies only, after its sheet.
    if (!m_sheet.OnItsWay()) {
        PrintData += Text(kPrintSeparator) + reply.text;
    }
    if (!status) {
        return;
    }
    m_keptCheckout = Text();
    checkout.Close();
    // The stamp first: shown after the notice it would lie over it. A reply that does not say how the visit stands
    // leaves the stamp to the queue asked for with the settlement.
    if (!stampPaymentStatus(*status)) {
        askForQueueRestampingTheOpenVisit();
    }
    host().ShowNotice("完成收费，请到药房进行发药处理！", 3);
    // The sheet shows the visit as the clinic now holds it, what it still owes included, so that the checkout
    // opened again asks for that and not for the whole bill.
    askForSheet();
}
