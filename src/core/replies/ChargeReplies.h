#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <cstdint>
#include <optional>
#include <vector>

// The charge desk's and the pharmacy's replies: the queues ("outpatient_2000", "outpatient_3000"), the visit's
// sheet ("outpatient_2001", "outpatient_3001") and the completions ("outpatient_2002", "outpatient_3002").

// The desk a queue is shown at: the pharmacy names some statuses its own way.
enum class QueueDesk
{
    Charge,
    Pharmacy,
};

// One visit of a queue: its row text (what a pick opens) and the four texts of its card.
struct QueueRow
{
    Text rowText;
    Text name;
    Text gender;
    Text time;
    // Empty when the visit's status is none the desk knows; then the colour means nothing.
    Text status;
    uint32_t statusColour = 0;
};

// The queue, in the reply's order; nothing when its "state" is not "1" (the list keeps what it shows).
std::optional<std::vector<QueueRow>> ParseVisitQueue(const ServerReply& reply, QueueDesk desk);

// "0" 男, "1" 女, "-1" 未知; any other code unchanged.
Text GenderText(const Text& code);
// The status a queue shows for a visit's "reception_status_data", and its colour; empty when unknown.
Text QueueStatusText(const Text& status, QueueDesk desk, uint32_t* colour);

// One line of the sheet's grid: a fee item or a herb of the prescription.
struct SheetLine
{
    bool ticked = true;
    Text ordinal;
    Text name;
    Text price;
    Text quantity;
    Text unit;
    Text amount;
    Text remark;
    uint32_t remarkColour = 0;
};

struct DeliveryAddress
{
    Text name;
    Text phoneNumber;
    Text address;
};

// The sheet of a visit as the detail replies give it.
struct VisitSheet
{
    Text recordNumber;
    // Empty when the herbs are picked up in the clinic.
    Text addressId;
    DeliveryAddress address;
    // Two-decimal texts.
    Text amount;
    Text unpaidAmount;
    // "欠费金额：-20.00" when the visit owes, else empty.
    Text arrearsText;
    // The fee items as received ("project_1"), for the checkout.
    Text feeItemsText;
    std::vector<SheetLine> lines;
    Text usageLine;
    Text adviceLine;
    Text dosesText;
};

// The sheet; nothing when the reply's "state" is not "1". The pharmacy's sheet has herb lines only.
std::optional<VisitSheet> ParseVisitSheet(const ServerReply& reply, QueueDesk desk);

// "payment_status" of a successful payment reply; nothing when its "state" is not "1".
std::optional<Text> ParsePaymentReply(const ServerReply& reply);

// The packages sold with a visit paid by an outside method: for every fee line marked "充值" the package under
// its "6", its counts times the line's quantity, its "time" the line's "7", each text followed by "&&&".
Text PackagesSoldWithVisit(const Text& feeItemsText);
