// Paying a visit from a pre-paid package: the package lookup that the checkout sends, the choice of a package,
// and the settlement that deducts the uses from it.
#include "charge/ChargePage.h"
#include "common/JsonObject.h"
#include "common/Number.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/TypedAmount.h"
#include "core/replies/PackageReplies.h"
#include "shell/api/PageHost.h"

#include <utility>

namespace {

const char* const kPrintSeparator = "\r\n分割\r\n";

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

void setText(ExuiControl& control, int32_t attribute, const Text& text)
{
    control.SetAttribute(attribute, ExuiValue(text));
}

} // namespace

void ChargePage::askForPackages()
{
    CheckoutPanel& c = checkout;
    // Nothing of the patient whose checkout was open before may be offered or charged for this one.
    checkoutPackageRows.Clear();
    m_offeredRows.clear();
    m_chosenPackage.reset();
    m_rowsLookup = 0;
    c.packageCombo.DeleteItems(-1, 0);
    setText(c.packageCombo, ComboBoxEx::kText, Text());
    setText(c.deductionAccountEdit, EditBoxEx::kText, Text());
    m_packages.Ask(chargePhoneNumber, [this] { Request_outpatient_2003(chargePhoneNumber); });
}

void ChargePage::packagesNotRead()
{
    // Paying by another method goes on as before; paying from a package waits for a lookup that answers.
    if (checkout.checkoutPopup.GetVisual()) {
        checkout.ShowNotice("没有读到该患者的会员套餐。用套餐扣费，请关闭收费窗口后再点一次收费。");
    }
}

void ChargePage::OnReply_outpatient_2003(const ServerReply& reply)
{
    // A reply that answers no lookup of this desk, or one asked for on a visit picked before (another patient's
    // packages), neither fills the checkout nor enters this visit's print data. One of a checkout opened before on
    // this visit is printed but fills nothing.
    if (!reply.request || reply.request->id <= m_picksAfter) {
        return;
    }
    PrintData += Text(kPrintSeparator) + reply.text;
    if (!m_packages.Answers(reply)) {
        return;
    }
    m_packages.Done();
    const std::optional<CheckoutPackages> packages = ParsePackageLookup(reply, chargeFeeItems);
    if (!packages) {
        return;
    }
    if (!packages->account.IsEmpty()) {
        chargePhoneNumber = packages->account;
    }
    CheckoutPanel& c = checkout;
    setText(c.deductionAccountEdit, EditBoxEx::kText, chargePhoneNumber);
    checkoutPackageRows = packages->packageTexts;
    m_offeredRows = packages->offeredRows;
    m_chosenPackage.reset();
    m_rowsLookup = reply.request->id;
    c.packageCombo.DeleteItems(-1, 0);
    for (const Text& name : packages->offeredNames) {
        c.packageCombo.InsertItem(-1, name);
    }
}

int32_t ChargePage::onPackageChosen(const ControlEventArgs& args)
{
    CheckoutPanel& c = checkout;
    setText(c.receivableCaption, LabelEx::kText, Text("套餐次数"));
    setText(c.receivedCaption, LabelEx::kText, Text("扣费次数"));
    setText(c.changeCaption, LabelEx::kText, Text("剩余次数"));
    const int32_t index = args.values[0];
    if (index < 0 || static_cast<size_t>(index) >= m_offeredRows.size()) {
        return 0;
    }
    // The entry is the chosen one by its place in the list: two packages may share a name, and one name may
    // be part of another.
    const size_t row = m_offeredRows[static_cast<size_t>(index)];
    m_chosenPackage = row;
    const std::optional<PackageAmounts> amounts =
        ChoosePackageAmounts(checkoutPackageRows.Get(row), textOf(chargeAmountEdit, EditBoxEx::kText));
    if (amounts) {
        setText(c.receivableEdit, EditBoxEx::kText, amounts->receivable);
        setText(c.receivedEdit, EditBoxEx::kText, amounts->received);
        setText(c.changeEdit, EditBoxEx::kText, amounts->change);
        return 0;
    }
    // A package counted in neither uses nor money (or whose unit the lookup left out) proposes no deduction: the boxes
    // show its own counts and wait for the cashier's, and nothing of the package chosen before stays in them to be
    // settled against this one.
    JsonObject package;
    package.Parse(checkoutPackageRows.Get(row));
    setText(c.receivableEdit,
            EditBoxEx::kText,
            package.GetString("recharge_amount") + Text("（+") + package.GetString("gift_amount") + Text("）"));
    setText(c.receivedEdit, EditBoxEx::kText, Text());
    workOutChange();
    return 0;
}

int32_t ChargePage::settleFromPackage(const Text& received, const Text& status, const Text& unpaid)
{
    CheckoutPanel& c = checkout;
    // Until this checkout's own lookup has answered and a package of it is chosen, there is nothing to charge.
    if (!m_chosenPackage || m_rowsLookup == 0 || *m_chosenPackage >= checkoutPackageRows.Count()) {
        c.ShowNotice("请先选择扣费套餐！");
        return 0;
    }
    const size_t row = *m_chosenPackage;
    // What is deducted is what is sent.
    if (const std::optional<Text> refusal = deductionRefusal(Text("扣费次数"), received)) {
        c.ShowNotice(*refusal);
        return 0;
    }
    const Text sent = TypedAmount::Value(received);
    const std::optional<Text> deducted = DeductFromPackage(checkoutPackageRows.Get(row), Number::ParseLeading(sent));
    // More uses than the package holds: nothing is sent, and the cashier is told why.
    if (!deducted) {
        c.ShowNotice("套餐剩余次数不足，请核对扣费次数！");
        return 0;
    }
    if (!m_settlement.Begin("outpatient_2002", chargeRecordNumber)) {
        return 0;
    }
    m_settling.Hold(Text("正在收费…"));
    settlementSent(status);
    TextArray packagesAfter = checkoutPackageRows;
    packagesAfter.Set(row, *deducted);
    m_pendingDeduction = PackageDeduction{row, *deducted, m_rowsLookup};

    Request_outpatient_2002(chargeRecordNumber,
                            chargePatientId,
                            Text("会员账号"),
                            status,
                            sent,
                            unpaid,
                            JoinPackageList(packagesAfter),
                            chargePhoneNumber,
                            FeeItemsChargedToPackage(chargeFeeItems, *deducted));
    askForQueue();
    return 0;
}

std::optional<Text> ChargePage::deductionRefusal(const Text& box, const Text& typed) const
{
    // A package of money gives up an amount to the cent; any other is counted in whole uses, one at least.
    const bool money = m_chosenPackage && *m_chosenPackage < checkoutPackageRows.Count()
                       && ReadPackageLine(checkoutPackageRows.Get(*m_chosenPackage)).priceUnit == Text("元");
    return money ? TypedAmount::MoneyRefusal(box, typed) : TypedAmount::CountRefusal(box, typed, 1);
}

void ChargePage::confirmPackageDeduction(bool confirmed)
{
    const std::optional<PackageDeduction> deduction = std::exchange(m_pendingDeduction, std::nullopt);
    // The cache changes only for the lookup it was deducted from: a checkout opened since holds other rows.
    if (!confirmed || !deduction || deduction->lookup != m_rowsLookup
        || deduction->row >= checkoutPackageRows.Count()) {
        return;
    }
    checkoutPackageRows.Set(deduction->row, deduction->packageText);
}
