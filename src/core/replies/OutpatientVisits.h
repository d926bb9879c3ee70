#pragma once

#include "common/JsonObject.h"
#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One visit of the day's waiting list, as "outpatient_1001" lists it and the row cache keeps it.
struct VisitEntry
{
    // The entry's JSON text exactly as it came, for the row cache.
    Text text;
    Text recordNumber;
    Text patientId;
    Text name;
    Text gender;
    Text age;
    Text phoneNumber;
    Text doctor;
    Text status;
    Text timeAppointment;
    // First or follow-up visit and the gender, as combo indexes (a text that is no number reads as 0).
    int32_t visitKindIndex = 0;
    int32_t genderIndex = 0;
};

// An entry that does not parse reads with every member empty.
VisitEntry ParseVisitEntry(const Text& text);
// The entries of "data" cut at "|" outside their JSON strings (trimmed, empty pieces dropped); nothing when the
// reply failed.
std::optional<std::vector<VisitEntry>> ParseVisitList(const ServerReply& reply);

// The member a record module is stored under: ten captions have names of their own, any other caption names
// its member itself.
Text RecordModuleMember(const Text& caption);

// A stored medical record as "outpatient_1008" returns it.
struct LoadedRecord
{
    Text moduleList;
    Text recordText;
    Text amountText;
    Text addressId;
    Text recipient;
    Text recipientPhone;
    Text deliveryAddress;
    // The fee items' and the herbs' JSON texts, cut as RecordLines cuts them.
    TextArray feeLines;
    TextArray herbLines;
    Text doseCount;
    // Doses per day, times per day, amount per take, when to take it, the doctor's advice.
    std::array<Text, 5> usage;
    Text images;
    Text chargeAmount;
    JsonObject record;

    // The record was stored with a delivery address, whether or not it names an address record (a walk-in's is
    // typed by hand and names none).
    bool HoldsAddress() const
    {
        return !addressId.IsEmpty() || !recipient.IsEmpty() || !recipientPhone.IsEmpty() || !deliveryAddress.IsEmpty();
    }
    // The module's stored text (line breaks still as "//").
    Text Module(const Text& caption) const { return record.GetString(RecordModuleMember(caption).ToUtf8()); }
};

// The record of a successful reply (a "data" that does not parse reads as an empty record); nothing on failure.
std::optional<LoadedRecord> ParseRecordLoad(const ServerReply& reply);
// The record alone, from its JSON text.
LoadedRecord ParseLoadedRecord(const Text& recordText);
