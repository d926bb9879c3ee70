#pragma once

#include "common/Text.h"
#include "core/ServerReply.h"

#include <cstdint>
#include <optional>
#include <vector>

// The consultation form's searches as plain values: herbs ("outpatient_1002"), patients ("outpatient_1004")
// with one patient's details ("outpatient_1006"), fee items ("outpatient_1014"), delivery addresses
// ("outpatient_1015") and one stored address ("outpatient_1016"). Every parser gives nothing when the reply's
// "state" is not "1"; a row that is not a JSON object reads with every member empty.

// The local calendar date of an expiry moment, "2028年6月4日" (no leading zeros). `seconds` is a Unix time read
// as a whole 64-bit number (leading blanks, a sign, then digits; none read as 0), so dates after 2038 stay
// right; `secondsWestOfUtc` is the computer's standard time-zone bias (daylight saving not applied).
Text ExpiryDateText(const Text& seconds, int64_t secondsWestOfUtc);

struct HerbSearchRow
{
    Text herbId;
    Text name;
    // Price and stock exactly as the server wrote them.
    Text salePrice;
    Text saleUnit;
    Text stockQuantity;
    Text origin;
    Text expiry;
};

std::optional<std::vector<HerbSearchRow>> ParseHerbSearch(const ServerReply& reply, int64_t secondsWestOfUtc);

struct PatientSearchRow
{
    // The row's JSON text, kept for the pick list's row cache.
    Text text;
    Text patientId;
    Text name;
    // "-1" 未知, "0" 男, "1" 女, any other text as it came.
    Text gender;
    Text age;
    Text phoneNumber;
    Text address;
    Text packageDescription;
};

std::optional<std::vector<PatientSearchRow>> ParsePatientSearch(const ServerReply& reply);

// What a pick takes from a cached patient row.
struct PickedPatient
{
    Text patientId;
    Text name;
    Text packageDescription;
    Text addressId;
};

PickedPatient ParsePickedPatient(const Text& rowText);

// The gender box's entry for a pick list's gender text: "男" 0, "女" 1, any other text its leading whole
// number (0 when it has none).
int32_t GenderEntryOfText(const Text& gender);

struct PatientDetail
{
    Text name;
    // Entries of the gender and marital-status boxes: the leading whole number of the member, 0 when none.
    int32_t genderEntry = 0;
    Text age;
    Text phoneNumber;
    Text address;
    Text idCardNumber;
    Text bloodType;
    int32_t maritalEntry = 0;
    Text occupation;
    Text weight;
    Text nationality;
    Text emergencyContactPhone;
};

// "outpatient_1006": the patient's members at the top level of the reply.
std::optional<PatientDetail> ParsePatientDetail(const ServerReply& reply);

struct ChargeItemRow
{
    Text text;
    Text serviceType;
    Text projectName;
    Text sellingPrice;
    Text priceUnit;
    Text rechargeAmount;
    Text giftAmount;
    Text consumptionAmount;

    // Registration, treatment, therapy and other fees are charged once per pick; any other type is a package.
    bool IsPlainFee() const;
};

ChargeItemRow ParseChargeItemRow(const Text& rowText);
std::optional<std::vector<ChargeItemRow>> ParseChargeItemSearch(const ServerReply& reply);

// A delivery address as the address replies carry it: "ID" and "data", the JSON text of the address itself.
struct AddressRow
{
    Text text;
    Text id;
    Text name;
    Text phoneNumber;
    Text address;
};

AddressRow ParseAddressRow(const Text& rowText);
std::optional<std::vector<AddressRow>> ParseAddressSearch(const ServerReply& reply);
// "outpatient_1016": the one address in "data".
std::optional<AddressRow> ParseAddressLookup(const ServerReply& reply);
