// A reply of any content through every reply parser the pages use, and its text through the row readers.
#include "common/RowSplitter.h"
#include "common/Text.h"
#include "core/ServerReply.h"
#include "core/replies/AccountReplies.h"
#include "core/replies/AdminRecords.h"
#include "core/replies/ChargeReplies.h"
#include "core/replies/ConsultationSearches.h"
#include "core/replies/InventoryReplies.h"
#include "core/replies/OutpatientVisits.h"
#include "core/replies/PackageReplies.h"
#include "core/replies/PatientReplies.h"
#include "core/replies/RecordHistory.h"
#include "core/replies/RevenueChart.h"
#include "core/replies/TemplateReplies.h"
#include "core/replies/TodayFigures.h"
#include "core/replies/VersionReply.h"
#include "core/replies/WeChatReplies.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Aborts instead of using assert, so a broken bound still stops the fuzzer in a build with NDEBUG.
void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// Each parser gets the same reply whatever its type says, so each has to cope with a reply meant
// for another. Most results are dropped because a crash or an exception is the failure looked for;
// the check calls add the bounds the results must keep.
void readReply(const ServerReply& reply)
{
    // Parsed once, then read as the answer to a sign-up, to a sign-up code and to a log-in code in
    // turn, whichever of them the reply claims to be.
    const AccountReply account = ParseAccountReply(reply);
    (void)RegisterOutcome(account);
    (void)RegisterCodeOutcome(account);
    (void)LogonCodeOutcome(account);
    (void)ParseLogonReply(reply);
    (void)AdminReplySucceeded(reply);
    (void)AdminReplyServiceType(reply);
    (void)ParseAdminList(reply);
    // The desk is an argument and not part of the reply, so both readings of the same reply are
    // tried.
    for (const QueueDesk desk : {QueueDesk::Charge, QueueDesk::Pharmacy}) {
        (void)ParseVisitQueue(reply, desk);
        (void)ParseVisitSheet(reply, desk);
    }
    (void)ParsePaymentReply(reply);
    (void)ParseHerbSearch(reply, 0);
    (void)ParseHerbSearch(reply, -8 * 3600);
    (void)ParsePatientSearch(reply);
    (void)ParsePatientDetail(reply);
    (void)ParseChargeItemSearch(reply);
    (void)ParseAddressSearch(reply);
    (void)ParseAddressLookup(reply);
    const DrugList drugs = ParseDrugList(reply);
    // Holds for a reply without any usable list too: the page count starts at 1, not 0.
    check(drugs.pageCount >= 1);
    (void)ParseStockInSearch(reply);
    (void)ParseDrugDetail(reply);
    const ReceiptList receipts = ParseReceiptList(reply);
    // The same lower bound as for the drug list, kept by a separate parser.
    check(receipts.pageCount >= 1);
    (void)ParseReceiptDetail(reply);
    (void)ReplyState(reply);
    (void)ParseVisitList(reply);
    (void)ParseRecordLoad(reply);
    (void)ParsePackageListReply(reply);
    (void)ParseBindCodeReply(reply);
    (void)ParsePackageLookup(reply, reply.json.GetString("fee_items"));
    (void)ParsePatientList(reply);
    (void)ParsePatientProfile(reply);
    (void)ParsePatientVisits(reply);
    (void)ParsePatientRecord(reply);
    (void)PatientReplySucceeded(reply);
    // A reply that is no visit history gives an empty optional and is skipped; the row limit is
    // checked just for one that parsed.
    if (const auto visits = ParseVisitHistory(reply)) {
        check(visits->size() <= RowSplitter::kMaxRows);
    }
    (void)ParseHistoryRecord(reply);
    if (const auto images = ParseRecordImages(reply)) {
        check(images->urls.size() <= kMostRecordImages);
    }
    (void)ParseUploadLink(reply);
    if (const std::optional<RevenueChart> chart = ParseRevenueChart(reply)) {
        // Both bounds hold whatever amounts the reply carries: the bars are limited in number and
        // the axis does not go below zero.
        check(chart->bars.size() <= kMostBuckets);
        check(chart->axisMaximum >= 0);
    }
    (void)ParseTemplateCategoryList(reply);
    (void)ParseFormulaList(reply);
    (void)ParseFormula(reply);
    (void)ParseHerbSearchReply(reply);
    (void)ParseFormulaSaved(reply);
    (void)ParseTodayFigures(reply);
    (void)ParseVersionReply(reply);
    (void)ParseQrLinkReply(reply);
    (void)ParseBindingResult(reply);
    (void)ParseWeChatLogon(reply);
}

// The readers of one row or one field, which the pages call on texts from inside a reply.
void readRow(const Text& row)
{
    (void)ParseDepartment(row);
    (void)ParseClinicMember(row);
    (void)ParseServiceItem(row);
    (void)DepartmentCells(row);
    (void)ClinicMemberCells(row);
    (void)FeeListKindOfServiceType(row);
    (void)FeeListOfKind(row);
    (void)GenderText(row);
    uint32_t colour = 0;
    (void)QueueStatusText(row, QueueDesk::Charge, &colour);
    (void)PackagesSoldWithVisit(row);
    (void)ExpiryDateText(row, 0);
    (void)ParsePickedPatient(row);
    (void)GenderEntryOfText(row);
    (void)ParseChargeItemRow(row);
    (void)ParseAddressRow(row);
    (void)DrugItemFromJson(row);
    (void)PageCountOf(row);
    (void)ParseVisitEntry(row);
    (void)RecordModuleMember(row);
    (void)ParseLoadedRecord(row);
    (void)SplitPackageList(row);
    (void)ReadPackageLine(row);
    (void)IsPackageAccount(row);
    (void)ChoosePackageAmounts(row, Text("100"));
    (void)DeductFromPackage(row, 1.0);
    (void)FeeItemsChargedToPackage(row, row);
    (void)PatientGenderText(row);
    (void)PatientListDate(row);
    (void)PatientRowId(row);
    (void)ReadRecordView(row, row);
    (void)HistoryHerbLine(row);
    // The same limit as on the urls of ParseRecordImages, here with the links read straight from
    // the text and no reply around them.
    check(RecordImageLinks(row).size() <= kMostRecordImages);
    (void)ParseTemplateCategory(row);
    (void)ParseFormulaListEntry(row);
    (void)ParsePrescriptionHerb(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One conversion serves both readers, so they see exactly the same text.
    const Text text = Text::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    readReply(ServerReply::FromText(text));
    // The whole input is also used as a bare row, so bytes that make no sensible reply still reach
    // the row readers without first having to be valid JSON.
    readRow(text);
    return 0;
}
