#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"
#include "core/replies/PatientReplies.h"

#include <cstddef>
#include <optional>
#include <vector>

// A patient's pre-paid packages: the package lists the replies carry ("outpatient_4006", "outpatient_4008",
// "outpatient_4009", the checkout's lookup "outpatient_2003"), the binding code's reply ("outpatient_4007_code"),
// and the texts the patients page and the checkout send back.

// A package list cut into its package texts. The cut falls only at the whole "&&&", so that a package whose
// name holds a single "&" stays one package; pieces are trimmed and empty ones dropped.
TextArray SplitPackageList(const Text& list);
// The package texts each followed by "&&&" (the last one too); an empty list gives an empty text.
Text JoinPackageList(const TextArray& packages);

// The row the package grid shows for one package text. A text that is not a JSON object shows empty cells.
PatientPackageLine ReadPackageLine(const Text& packageText);

// A reply that answers with the patient's package list: saving a package's balances, binding an account,
// deleting a package.
struct PackageListReply
{
    // The reply's "state" as it came; empty when the reply did not parse.
    Text state;
    TextArray packageTexts;
    std::vector<PatientPackageLine> lines;
};
PackageListReply ParsePackageListReply(const ServerReply& reply);

// "outpatient_4007_code": the state and the wait the server names in "tips" (the text between its first blank
// and the next one; empty when "tips" holds fewer than two blanks).
struct BindCodeReply
{
    Text state;
    Text waitSeconds;
};
BindCodeReply ParseBindCodeReply(const ServerReply& reply);

// Whether the text is a mainland mobile number (eleven digits, "13" to "19" first): the form of a package
// account.
bool IsPackageAccount(const Text& account);

// The package list the edit box saves: every cached package again, the one whose "ID" is `packageId` with the
// typed balances as numbers with two decimals. A cached text that is not JSON goes back as it came.
Text BuildEditedPackageList(const TextArray& packages,
                            const Text& packageId,
                            const Text& rechargeTyped,
                            const Text& giftTyped);

// The checkout's package lookup: the account to charge (empty when the reply names none), every package of the
// account, and the packages the choice offers: those whose name occurs in the visit's fee items.
struct CheckoutPackages
{
    Text account;
    TextArray packageTexts;
    // Per offered entry: its position in `packageTexts`, and its title.
    std::vector<size_t> offeredRows;
    TextArray offeredNames;
};
// Nothing when the reply's "state" is not "1".
std::optional<CheckoutPackages> ParsePackageLookup(const ServerReply& reply, const Text& feeItemsText);

// What the checkout shows for a chosen package: its balance as "recharge（+gift）", the count to deduct and
// what is left. For a package counted in uses ("次") the count is its "consumption_amount", for a money package
// ("元") the visit's amount; any other unit gives nothing, and only the captions change.
struct PackageAmounts
{
    Text receivable;
    Text received;
    Text change;
};
std::optional<PackageAmounts> ChoosePackageAmounts(const Text& packageText, const Text& chargeAmount);

// The package after `uses` are deducted: from the recharged count first when its "priority_deduction" is
// "充值数量", else from the gift first; the counts written with two decimals. Nothing when the package cannot
// bear them (more than its counts, a negative count, or a text that is not a package).
std::optional<Text> DeductFromPackage(const Text& packageText, double uses);

// The visit's fee items, each followed by "|", with the charged package nested as "6" in every item named like
// the package.
Text FeeItemsChargedToPackage(const Text& feeItemsText, const Text& packageText);
