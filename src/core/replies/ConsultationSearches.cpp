/*
 * Turns the replies of the consultation form's searches into plain structs. A list reply is
 * checked with ReplySucceeded, then its "data" is cut at "|" and each piece is parsed as a JSON
 * object of its own; single-record replies skip the cutting. A failed reply gives nullopt, while a
 * successful one without rows gives an empty vector, so callers can tell the two apart. The
 * functions share no state.
 */
#include "core/replies/ConsultationSearches.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"
#include "core/replies/PatientReplies.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Far beyond any date a catalogue holds (about three million years), and far from overflowing.
constexpr int64_t kSecondsLimit = 100'000'000'000'000LL;

// A row's members; a text that is not a JSON object has none.
JsonObject rowObject(const Text& text)
{
    JsonObject row;
    if (!row.Parse(text)) {
        // A new object is returned, so nothing read before the error can reach the caller.
        return JsonObject();
    }
    return row;
}

// The proleptic Gregorian date of a day counted from 1970-01-01 (negative before it).
void civilFromDays(int64_t days, int64_t* year, int32_t* month, int32_t* day)
{
    // Counts from 0000-03-01 instead, so that a leap day ends its counting year. Day 0 becomes
    // 719468: era 4, year 369 of the era, day 306 of the year. Shifted month 10 is then January,
    // day 1, and the year is 369 + 1600 + 1 = 1970.
    days += 719468;
    // Division truncates toward zero, so a negative count is lowered by 146096 first; day -1 then
    // falls in era -1, and dayOfEra stays within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int32_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    *month = static_cast<int32_t>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// Rounds down for a positive divisor, where plain division rounds toward zero: second -1 divided
// by 86400 gives day -1 (1969-12-31), not day 0.
int64_t floorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The shared path of the list parsers whose rows need nothing but their text. A row that does not
// parse still adds an element, so positions match the pieces of the reply.
template <class Row> std::optional<std::vector<Row>> rowsOf(const ServerReply& reply, Row (*parse)(const Text&))
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    std::vector<Row> rows;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), Text("|"))) {
        rows.push_back(parse(piece));
    }
    return rows;
}

PatientSearchRow parsePatientRow(const Text& text)
{
    const JsonObject row = rowObject(text);
    PatientSearchRow patient;
    patient.text = text;
    patient.patientId = row.GetString("patient_id");
    patient.name = row.GetString("name");
    const Text gender = row.GetString("gender");
    patient.gender = gender.IsEmpty() ? gender : PatientGenderText(gender);
    patient.age = row.GetString("age");
    patient.phoneNumber = row.GetString("phone_number");
    patient.address = row.GetString("address");
    patient.packageDescription = row.GetString("package_description");
    return patient;
}

} // namespace

Text ExpiryDateText(const Text& seconds, int64_t secondsWestOfUtc)
{
    // Both values are clamped before the subtraction, so that it cannot overflow whatever number
    // the server wrote. With a bias of -28800 (UTC+8), 1843660800 becomes 1843689600, which is day
    // 21339 and reads "2028年6月4日".
    const int64_t utc = std::clamp(seconds.ToInt64(), -kSecondsLimit, kSecondsLimit);
    const int64_t local = utc - std::clamp(secondsWestOfUtc, -kSecondsPerDay, kSecondsPerDay);
    int64_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    civilFromDays(floorDiv(local, kSecondsPerDay), &year, &month, &day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lld年%d月%d日", static_cast<long long>(year), month, day);
    return Text::FromUtf8(buffer);
}

std::optional<std::vector<HerbSearchRow>> ParseHerbSearch(const ServerReply& reply, int64_t secondsWestOfUtc)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    // Has its own loop because rowsOf takes a parser of the text alone, and the expiry date also
    // needs the time-zone bias.
    std::vector<HerbSearchRow> rows;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), Text("|"))) {
        const JsonObject item = rowObject(piece);
        HerbSearchRow row;
        row.herbId = item.GetString("herbid");
        row.name = item.GetString("name");
        row.salePrice = item.GetString("sale_price");
        row.saleUnit = item.GetString("sale_unit");
        row.stockQuantity = item.GetString("stock_quantity");
        row.origin = item.GetString("origin");
        row.expiry = ExpiryDateText(item.GetString("expiration_date"), secondsWestOfUtc);
        rows.push_back(row);
    }
    return rows;
}

std::optional<std::vector<PatientSearchRow>> ParsePatientSearch(const ServerReply& reply)
{
    return rowsOf<PatientSearchRow>(reply, &parsePatientRow);
}

PickedPatient ParsePickedPatient(const Text& rowText)
{
    const JsonObject row = rowObject(rowText);
    PickedPatient patient;
    patient.patientId = row.GetString("patient_id");
    patient.name = row.GetString("name");
    patient.packageDescription = row.GetString("package_description");
    // PatientSearchRow has no address id, so a pick can get it only by parsing the row text again.
    patient.addressId = row.GetString("address_id");
    return patient;
}

int32_t GenderEntryOfText(const Text& gender)
{
    if (gender == Text("男")) {
        return 0;
    }
    if (gender == Text("女")) {
        return 1;
    }
    return ReplyInt32(gender);
}

std::optional<PatientDetail> ParsePatientDetail(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    const JsonObject& row = reply.json;
    PatientDetail detail;
    detail.name = row.GetString("name");
    detail.genderEntry = ReplyGenderEntry(row.GetString("gender"));
    detail.age = row.GetString("age");
    detail.phoneNumber = row.GetString("phone_number");
    detail.address = row.GetString("address");
    detail.idCardNumber = row.GetString("id_card_number");
    detail.bloodType = row.GetString("blood_type");
    detail.maritalEntry = ReplyInt32(row.GetString("marital_status"));
    detail.occupation = row.GetString("occupation");
    detail.weight = row.GetString("weight");
    detail.nationality = row.GetString("nationality");
    detail.emergencyContactPhone = row.GetString("emergency_contact_phone");
    return detail;
}

bool ChargeItemRow::IsPlainFee() const
{
    // Whole texts are compared; an empty type, as from a row that did not parse, matches none and
    // gives false.
    return serviceType == Text("挂号费") || serviceType == Text("其他费用") || serviceType == Text("治疗费")
           || serviceType == Text("理疗费");
}

ChargeItemRow ParseChargeItemRow(const Text& rowText)
{
    const JsonObject row = rowObject(rowText);
    ChargeItemRow item;
    item.text = rowText;
    item.serviceType = row.GetString("ServiceType");
    item.projectName = row.GetString("project_name");
    item.sellingPrice = row.GetString("selling_price");
    item.priceUnit = row.GetString("price_unit");
    item.rechargeAmount = row.GetString("recharge_amount");
    item.giftAmount = row.GetString("gift_amount");
    item.consumptionAmount = row.GetString("consumption_amount");
    return item;
}

std::optional<std::vector<ChargeItemRow>> ParseChargeItemSearch(const ServerReply& reply)
{
    return rowsOf<ChargeItemRow>(reply, &ParseChargeItemRow);
}

AddressRow ParseAddressRow(const Text& rowText)
{
    const JsonObject row = rowObject(rowText);
    // The address is JSON text inside the row's JSON and takes a second parse. If only the inner
    // text fails, the id is kept and the other address members are empty.
    const JsonObject address = rowObject(row.GetString("data"));
    AddressRow result;
    result.text = rowText;
    result.id = row.GetString("ID");
    result.name = address.GetString("name");
    result.phoneNumber = address.GetString("phone_number");
    result.address = address.GetString("address");
    return result;
}

std::optional<std::vector<AddressRow>> ParseAddressSearch(const ServerReply& reply)
{
    return rowsOf<AddressRow>(reply, &ParseAddressRow);
}

std::optional<AddressRow> ParseAddressLookup(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    // Here "data" is one row, not a list, and the address lies a level deeper in that row's own
    // "data". An unreadable row still gives an AddressRow, with only its text filled, not nullopt.
    return ParseAddressRow(reply.json.GetString("data"));
}
