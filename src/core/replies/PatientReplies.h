#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The patients page's replies ("outpatient_4000" to "outpatient_4005") as plain values, and the patient text
// its profile form sends. Every parser gives nothing when the reply's "state" is not "1".

// The gender word of a list row: "-1" 未知, "0" 男, "1" 女; any other code is shown as it came.
Text PatientGenderText(const Text& code);

// A date and time as the server writes it ("2025-03-07 09:05:00"; the separators - . / : 年 月 日 and blanks
// are all accepted) as "2025年3月7日", with no leading zeros. The text is read as the calendar date it names,
// so no time zone can move it to another day and any year from 1 to 9999 is shown; an empty or malformed text
// gives an empty one.
Text PatientListDate(const Text& dateTime);

struct PatientListRow
{
    // The row's JSON text, kept for the list's row cache.
    Text json;
    Text name;
    Text gender;
    Text age;
    Text created;
};
// "outpatient_4000": the rows in the reply's order. A row that is not a JSON object keeps its text and shows
// empty members.
std::optional<std::vector<PatientListRow>> ParsePatientList(const ServerReply& reply);
// Whether a list row answers the list's search box ("姓名/手机号"): its name or phone number holds the typed text
// (surrounding blanks ignored). An empty search matches every row.
bool PatientRowMatches(const Text& rowJson, const Text& searched);

struct PatientPackageLine
{
    Text projectName;
    // "recharge_amount（ + gift_amount ）".
    Text balance;
    Text priceUnit;
    Text sellingPrice;
};

// The "patient_id" of a list row's JSON text; empty when the row has none.
Text PatientRowId(const Text& rowJson);

struct PatientProfile
{
    // Empty when the profile does not say whose it is.
    Text patientId;
    Text name;
    // The leading number of "gender" (0 when it has none): 0 男, 1 女, -1 none, as for a file without a gender.
    int32_t genderIndex = 0;
    Text age;
    Text phoneNumber;
    Text idCardNumber;
    Text weight;
    // The marital-status entry for "0" to "4"; nothing for any other value.
    std::optional<int32_t> maritalIndex;
    Text address;
    Text allergies;
    Text medicalHistory;
    Text notes;
    Text packagesId;
    // The package texts, cut at "&&&", and the rows the package grid shows for them.
    TextArray packageTexts;
    std::vector<PatientPackageLine> packages;
    // The names of the patients bound to the packages, cut at "&".
    TextArray boundPatientNames;
};
// "outpatient_4002": the profile in "data".
std::optional<PatientProfile> ParsePatientProfile(const ServerReply& reply);

struct PatientVisitRow
{
    Text timeAppointment;
    Text doctor;
    Text diagnosis;
    Text recordNumber;
};
// "outpatient_4004": the patient's visits in the reply's order.
std::optional<std::vector<PatientVisitRow>> ParsePatientVisits(const ServerReply& reply);

struct RecordModuleLine
{
    Text caption;
    // The module's text with every "//" made a line break (CR LF); empty for a caption the record has no
    // member for.
    Text text;
};

struct RecordHerbLine
{
    Text name;
    Text quantity;
    Text unit;
    // Empty when the herb has no decoction method.
    Text decoction;
};

struct RecordViewData
{
    std::vector<RecordModuleLine> modules;
    // Per fee item: its name, quantity, unit, price, status and the item's own JSON text.
    std::vector<std::array<Text, 6>> items;
    std::vector<RecordHerbLine> herbs;
    Text name;
    // "0" 男, "1" 女, any other text as it came.
    Text gender;
    Text age;
    Text phoneNumber;
    Text doctor;
    // "剂数：" + the whole number that "project_2_number" starts with (0 when none) + " 剂".
    Text dosesText;
    // Usage instructions "1" to "4" joined by three blanks, and the advice "5".
    Text usage;
    Text advice;
};
// A stored record as the record view shows it, the modules in the order of `moduleList` (captions each
// followed by "-").
RecordViewData ReadRecordView(const Text& moduleList, const Text& recordText);
// "outpatient_4005": the record in "data", through its own "module_list".
std::optional<RecordViewData> ParsePatientRecord(const ServerReply& reply);

// The profile form's values as the add and change requests carry them.
struct PatientFileFields
{
    Text name;
    Text gender;
    Text age;
    Text phoneNumber;
    Text weight;
    Text maritalStatus;
    Text address;
    Text allergies;
    Text medicalHistory;
    Text notes;
    Text idCardNumber;
};
// The patient's compact JSON text; "patient_id" only when `patientId` is given.
Text BuildPatientFileText(const PatientFileFields& fields, const std::optional<Text>& patientId);

// "state" "1".
bool PatientReplySucceeded(const ServerReply& reply);
