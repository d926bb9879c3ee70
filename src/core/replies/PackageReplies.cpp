/*
 * Handles a patient's prepaid packages: reading lists of them, editing amounts, choosing one at
 * checkout and deducting from it. A package travels as JSON text, and a list joins such texts with
 * "&&&"; the functions take and return these texts and hold no state between calls. Amounts are
 * read with Number::ParseLeading and written with two decimals through money. Display and lookup
 * treat an unreadable package as empty, the rewriting functions pass an unreadable entry through
 * unchanged, and a deduction from one is refused.
 */
#include "core/replies/PackageReplies.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/RowSplitter.h"
#include "core/TypedAmount.h"
#include "core/replies/RecordLines.h"

namespace {

const char* const kPackageSeparator = "&&&";

// A fresh object per text: a text that is no JSON object reads as an empty package, never as the one before.
JsonObject parsedOrEmpty(const Text& text)
{
    JsonObject object;
    if (!object.Parse(text) || !object.Root().isObject()) {
        return JsonObject();
    }
    return object;
}

Text stateOf(const ServerReply& reply)
{
    return reply.parsed ? reply.json.GetString("state") : Text();
}

// An amount with two decimals; one that rounds to zero is "0.00", never "-0.00".
Text money(double value)
{
    return TypedAmount::Figure(value, 2);
}

// The text between the first `marker` and the next one after it; empty when there are fewer than two.
Text betweenMarkers(const Text& text, const Text& marker)
{
    const size_t first = text.Find(marker);
    if (first == Text::npos) {
        return Text();
    }
    const size_t from = first + marker.Length();
    const size_t second = text.Find(marker, from);
    if (second == Text::npos) {
        return Text();
    }
    return text.Mid(from, second - from);
}

} // namespace

TextArray SplitPackageList(const Text& list)
{
    return RowSplitter::SplitAtSequence(list, Text(kPackageSeparator));
}

Text JoinPackageList(const TextArray& packages)
{
    Text list;
    for (const Text& package : packages) {
        // The separator follows each package, the last one too: two packages give "a&&&b&&&".
        list += package + Text(kPackageSeparator);
    }
    return list;
}

PatientPackageLine ReadPackageLine(const Text& packageText)
{
    const JsonObject package = parsedOrEmpty(packageText);
    // The values are matched to the line's members by position, so their order has to follow
    // PatientPackageLine. Amounts 10 and 2 show as "10（ + 2 ）".
    return {package.GetString("project_name"),
            package.GetString("recharge_amount") + "（ + " + package.GetString("gift_amount") + " ）",
            package.GetString("price_unit"),
            package.GetString("selling_price")};
}

PackageListReply ParsePackageListReply(const ServerReply& reply)
{
    PackageListReply parsed;
    parsed.state = stateOf(reply);
    if (!reply.parsed) {
        return parsed;
    }
    // Read whatever the state says, as long as the reply parsed; the caller has to look at `state`
    // itself. Lines and packageTexts share their indexes.
    parsed.packageTexts = SplitPackageList(reply.json.GetString("data"));
    for (const Text& text : parsed.packageTexts) {
        parsed.lines.push_back(ReadPackageLine(text));
    }
    return parsed;
}

BindCodeReply ParseBindCodeReply(const ServerReply& reply)
{
    BindCodeReply parsed;
    parsed.state = stateOf(reply);
    if (reply.parsed) {
        parsed.waitSeconds = betweenMarkers(reply.json.GetString("tips"), Text(" "));
    }
    return parsed;
}

bool IsPackageAccount(const Text& account)
{
    const std::u16string& units = account.Units();
    // The length is tested first, which keeps the reads of units 0 and 1 in range. What passes is
    // 11 ASCII digits beginning with 13 to 19.
    if (units.size() != 11 || units[0] != u'1' || units[1] < u'3' || units[1] > u'9') {
        return false;
    }
    for (const char16_t unit : units) {
        if (unit < u'0' || unit > u'9') {
            return false;
        }
    }
    return true;
}

Text BuildEditedPackageList(const TextArray& packages,
                            const Text& packageId,
                            const Text& rechargeTyped,
                            const Text& giftTyped)
{
    Text list;
    for (const Text& text : packages) {
        JsonObject package;
        if (!package.Parse(text) || !package.Root().isObject()) {
            // An unreadable package goes back as it came, so that editing one package does not
            // drop another from the list.
            list += text + Text(kPackageSeparator);
            continue;
        }
        if (package.GetString("ID") == packageId) {
            package.SetString("recharge_amount", money(Number::ParseLeading(rechargeTyped)));
            package.SetString("gift_amount", money(Number::ParseLeading(giftTyped)));
        }
        list += package.ToText() + Text(kPackageSeparator);
    }
    return list;
}

std::optional<CheckoutPackages> ParsePackageLookup(const ServerReply& reply, const Text& feeItemsText)
{
    // An unparsed reply has an empty state and is turned away here too.
    if (stateOf(reply) != Text("1")) {
        return std::nullopt;
    }
    CheckoutPackages packages;
    packages.account = reply.json.GetString("packages_id");
    packages.packageTexts = SplitPackageList(reply.json.GetString("data"));
    for (size_t row = 0; row < packages.packageTexts.Count(); ++row) {
        const Text name = parsedOrEmpty(packages.packageTexts.Get(row)).GetString("project_name");
        // A package pays for the visit's items that bear its name; one without a name is always offered.
        if (feeItemsText.Contains(name)) {
            // Keeps the index into packageTexts, as the offered names are only part of the list:
            // if packages 0 and 2 of three are offered, entry 1 of offeredNames belongs to row 2.
            packages.offeredRows.push_back(row);
            packages.offeredNames.Add(name);
        }
    }
    return packages;
}

std::optional<PackageAmounts> ChoosePackageAmounts(const Text& packageText, const Text& chargeAmount)
{
    const JsonObject package = parsedOrEmpty(packageText);
    const Text recharge = package.GetString("recharge_amount");
    const Text gift = package.GetString("gift_amount");
    const double total = Number::ParseLeading(recharge) + Number::ParseLeading(gift);
    const Text unit = package.GetString("price_unit");
    PackageAmounts amounts;
    amounts.receivable = recharge + "（+" + gift + "）";
    // A package counted in "次" is charged its own consumption amount, one held in "元" the visit's
    // charge. With 10 + 2 "次" and a consumption of 1, the receivable is "10（+2）" and the change
    // "11.00". Any other unit gives nullopt.
    if (unit == Text("次")) {
        amounts.received = package.GetString("consumption_amount");
    } else if (unit == Text("元")) {
        amounts.received = chargeAmount;
    } else {
        return std::nullopt;
    }
    amounts.change = money(total - Number::ParseLeading(amounts.received));
    return amounts;
}

std::optional<Text> DeductFromPackage(const Text& packageText, double uses)
{
    JsonObject package;
    // Written as !(uses >= 0) so that NaN is refused along with negative numbers.
    if (!package.Parse(packageText) || !package.Root().isObject() || !(uses >= 0)) {
        return std::nullopt;
    }
    double recharge = Number::ParseLeading(package.GetString("recharge_amount"));
    double gift = Number::ParseLeading(package.GetString("gift_amount"));
    if (uses > recharge + gift) {
        return std::nullopt;
    }
    const bool rechargeFirst = package.GetString("priority_deduction") == Text("充值数量");
    // References to the two amounts, so the deduction below changes recharge and gift themselves,
    // whichever comes first. Any priority other than "充值数量", a missing one included, uses up the
    // gift first.
    double& first = rechargeFirst ? recharge : gift;
    double& second = rechargeFirst ? gift : recharge;
    if (uses <= first) {
        first -= uses;
    } else {
        // Has to come before `first` is cleared, as it needs the old value. With recharge 10, gift
        // 2 and 3 uses, gift first, recharge becomes 10 - (3 - 2) = 9 and gift 0. The check
        // against the sum above keeps the second amount from going below zero.
        second -= uses - first;
        first = 0;
    }
    package.SetString("recharge_amount", money(recharge));
    package.SetString("gift_amount", money(gift));
    return package.ToText();
}

Text FeeItemsChargedToPackage(const Text& feeItemsText, const Text& packageText)
{
    const JsonObject package = parsedOrEmpty(packageText);
    const Text name = package.GetString("project_name");
    Text items;
    for (const Text& row : RecordLines::FeeLines(feeItemsText)) {
        JsonObject item;
        if (!item.Parse(row) || !item.Root().isObject()) {
            items += row + Text("|");
            continue;
        }
        // Item member "1" is compared with the package's project name, and each match carries the
        // whole package under "6". Other items keep their members, and "|" follows each item, the
        // last one too.
        if (item.GetString("1") == name) {
            item.SetValue("6", package);
        }
        items += item.ToText() + Text("|");
    }
    return items;
}
