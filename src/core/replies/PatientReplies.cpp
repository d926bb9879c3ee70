/*
 * Turns the replies about patients, their visits and stored records into plain values, and builds
 * the patient text that is sent back. The reply parsers first ask PatientReplySucceeded, then take
 * the text in "data", cut it into pieces where it is a list, and read each piece as a JSON object
 * of its own through parsedOrEmpty. One broken piece therefore costs its own values and not the
 * whole reply. ParsePatientRecord hands its text on to ReadRecordView, which can also be called
 * directly with a stored record. The functions keep no state between calls.
 */
#include "core/replies/PatientReplies.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"
#include "core/replies/OutpatientVisits.h"
#include "core/replies/RecordLines.h"

#include <string>

namespace {

// A failed parse answers with a fresh object, so nothing Parse may have left in the first one
// reaches a caller.
JsonObject parsedOrEmpty(const Text& text)
{
    JsonObject object;
    if (!object.Parse(text)) {
        return JsonObject();
    }
    return object;
}

// Accepts ASCII digits only, which keeps `unit - u'0'` within 0 to 9 where the date is added up.
bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// `month` must be 1 to 12, since it indexes the table. 2024 has 29 days in February, 1900 has 28
// (divisible by 100 but not by 400) and 2000 has 29.
int32_t daysInMonth(int32_t year, int32_t month)
{
    static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

bool PatientReplySucceeded(const ServerReply& reply)
{
    return reply.parsed && reply.json.GetString("state") == Text("1");
}

Text PatientGenderText(const Text& code)
{
    if (code == Text("-1")) {
        return Text("未知");
    }
    if (code == Text("0")) {
        return Text("男");
    }
    if (code == Text("1")) {
        return Text("女");
    }
    return code;
}

Text PatientListDate(const Text& dateTime)
{
    // Year, month and day are the first three runs of digits; anything between them must be a separator.
    static const std::u16string kSeparators = u"-./:年月日 \t";
    int32_t fields[3] = {0, 0, 0};
    size_t field = 0;
    size_t at = 0;
    const std::u16string& units = dateTime.Units();
    // For "2025-03-07 09:05:00" the three rounds read 2025, 3 and 7, and the loop ends before the
    // time, so whatever follows the day is not checked.
    while (field < 3) {
        while (at < units.size() && kSeparators.find(units[at]) != std::u16string::npos) {
            ++at;
        }
        // The text has ended early or holds something that is neither separator nor digit, such as
        // a letter before the month.
        if (at >= units.size() || !isDigit(units[at])) {
            return Text();
        }
        int64_t value = 0;
        size_t digits = 0;
        while (at < units.size() && isDigit(units[at])) {
            value = value * 10 + (units[at] - u'0');
            ++at;
            // Four digits at most keep the value within 9999, so the cast below cannot overflow.
            // It also turns away dates without separators: "20250307" fails at its fifth digit.
            if (++digits > 4) {
                return Text();
            }
        }
        fields[field++] = static_cast<int32_t>(value);
    }
    const auto [year, month, day] = fields;
    // The month is tested before daysInMonth is called, because that call indexes its table with
    // it. "2025-02-29" ends here with an empty text, "2024-02-29" passes.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return Text();
    }
    return Text::FromInt(year) + "年" + Text::FromInt(month) + "月" + Text::FromInt(day) + "日";
}

// Nothing means the reply failed; an empty vector means it succeeded and listed no patients.
std::optional<std::vector<PatientListRow>> ParsePatientList(const ServerReply& reply)
{
    if (!PatientReplySucceeded(reply)) {
        return std::nullopt;
    }
    std::vector<PatientListRow> rows;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), "|")) {
        const JsonObject row = parsedOrEmpty(piece);
        // The values follow the member order of PatientListRow. All of them are Text, so
        // reordering the struct would still compile and put values under the wrong member.
        rows.push_back({piece,
                        row.GetString("name"),
                        PatientGenderText(row.GetString("gender")),
                        row.GetString("age"),
                        PatientListDate(row.GetString("created_at"))});
    }
    return rows;
}

bool PatientRowMatches(const Text& rowJson, const Text& searched)
{
    const Text wanted = searched.Trimmed();
    // Decided before the row is parsed, so a blank search also keeps rows that are not valid JSON.
    if (wanted.IsEmpty()) {
        return true;
    }
    const JsonObject row = parsedOrEmpty(rowJson);
    return row.GetString("name").Contains(wanted) || row.GetString("phone_number").Contains(wanted);
}

Text PatientRowId(const Text& rowJson)
{
    return parsedOrEmpty(rowJson).GetString("patient_id");
}

std::optional<PatientProfile> ParsePatientProfile(const ServerReply& reply)
{
    if (!PatientReplySucceeded(reply)) {
        return std::nullopt;
    }
    // "data" is itself a JSON text inside the reply and needs a second parse. If that fails, the
    // caller still gets a profile, with empty members, and not nothing.
    const JsonObject data = parsedOrEmpty(reply.json.GetString("data"));
    PatientProfile profile;
    profile.patientId = data.GetString("patient_id");
    profile.name = data.GetString("name");
    profile.genderIndex = ReplyGenderEntry(data.GetString("gender"));
    profile.age = data.GetString("age");
    profile.phoneNumber = data.GetString("phone_number");
    profile.idCardNumber = data.GetString("id_card_number");
    profile.weight = data.GetString("weight");
    const Text marital = data.GetString("marital_status");
    // Compares whole texts: "3" sets index 3, while an empty text, "5" or "03" leaves the index
    // unset, which stays distinct from entry 0.
    for (int32_t index = 0; index <= 4; ++index) {
        if (marital == Text::FromInt(index)) {
            profile.maritalIndex = index;
        }
    }
    profile.address = data.GetString("address");
    profile.allergies = data.GetString("allergies");
    profile.medicalHistory = data.GetString("medical_history");
    profile.notes = data.GetString("notes");
    profile.packagesId = data.GetString("packages_id");
    profile.packageTexts = RowSplitter::SplitAtSequence(data.GetString("package_description"), "&&&");
    for (const Text& text : profile.packageTexts) {
        // A package text that is not an object shows an empty row, so grid rows and cache entries stay paired.
        const JsonObject package = parsedOrEmpty(text);
        // A recharge of "10" with a gift of "2" reads "10（ + 2 ）". The amounts are joined as
        // texts, without calculating or rounding.
        profile.packages.push_back(
            {package.GetString("project_name"),
             package.GetString("recharge_amount") + "（ + " + package.GetString("gift_amount") + " ）",
             package.GetString("price_unit"),
             package.GetString("selling_price")});
    }
    // Names are cut at a single "&", unlike the packages above, whose texts may hold one.
    profile.boundPatientNames = data.GetString("patient_name_data").Split("&");
    return profile;
}

std::optional<std::vector<PatientVisitRow>> ParsePatientVisits(const ServerReply& reply)
{
    if (!PatientReplySucceeded(reply)) {
        return std::nullopt;
    }
    std::vector<PatientVisitRow> rows;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), "|")) {
        const JsonObject row = parsedOrEmpty(piece);
        rows.push_back({row.GetString("time_appointment"),
                        row.GetString("doctor"),
                        row.GetString("diagnosis"),
                        row.GetString("medical_record_number")});
    }
    return rows;
}

// A `recordText` that is not JSON still gives one module line per caption, each with an empty
// text.
RecordViewData ReadRecordView(const Text& moduleList, const Text& recordText)
{
    const JsonObject record = parsedOrEmpty(recordText);
    RecordViewData view;
    for (const Text& caption : moduleList.Split("-")) {
        // A caption outside the record's modules has no member of its own, so no text.
        const Text member = RecordModuleMember(caption);
        // RecordModuleMember handing the caption back unchanged marks it as unknown. Without this
        // test the record would be searched for a member named like the caption itself.
        const Text text = member == caption ? Text() : record.GetString(member.ToUtf8());
        view.modules.push_back({caption, text.Replaced("//", "\r\n")});
    }
    for (const Text& line : RecordLines::FeeLines(record.GetString("project_1"))) {
        const JsonObject item = parsedOrEmpty(line);
        // The cells are the item's members "1" to "6" in order, so a cell's index is one below its
        // member's name.
        view.items.push_back({item.GetString("1"),
                              item.GetString("2"),
                              item.GetString("3"),
                              item.GetString("4"),
                              item.GetString("5"),
                              item.GetString("6")});
    }
    for (const Text& line : RecordLines::HerbLines(record.GetString("project_2"))) {
        const JsonObject herb = parsedOrEmpty(line);
        view.herbs.push_back(
            {herb.GetString("tcmname"), herb.GetString("qty"), herb.GetString("sale_unit"), herb.GetString("tisane")});
    }
    const Text gender = record.GetString("gender");
    // Differs from PatientGenderText in that "-1" is not turned into a word here but stays "-1".
    view.gender = gender == Text("0") ? Text("男") : gender == Text("1") ? Text("女") : gender;
    view.name = record.GetString("name");
    view.age = record.GetString("age");
    view.phoneNumber = record.GetString("phone_number");
    view.doctor = record.GetString("doctor");
    // Going through a number drops what follows the digits: "7剂" gives "剂数：7 剂", and a record
    // without a count gives "剂数：0 剂".
    view.dosesText =
        Text("剂数：") + Text::FromUtf8(std::to_string(record.GetString("project_2_number").ToInt64())) + Text(" 剂");
    const std::array<Text, 5> usage = RecordLines::Usage(record.GetString("project_2_med_instr"));
    const Text gap("   ");
    // The gaps are added even around empty parts, so a record without instructions gives nine
    // blanks and not an empty text.
    view.usage = usage[0] + gap + usage[1] + gap + usage[2] + gap + usage[3];
    view.advice = usage[4];
    return view;
}

// The record is parsed here just to find its "module_list"; ReadRecordView parses the same text
// again for the rest.
std::optional<RecordViewData> ParsePatientRecord(const ServerReply& reply)
{
    if (!PatientReplySucceeded(reply)) {
        return std::nullopt;
    }
    const Text recordText = reply.json.GetString("data");
    return ReadRecordView(parsedOrEmpty(recordText).GetString("module_list"), recordText);
}

Text BuildPatientFileText(const PatientFileFields& fields, const std::optional<Text>& patientId)
{
    JsonObject patient;
    // Tests whether an id was given, not whether it has content: an empty but present id is still
    // written.
    if (patientId) {
        patient.SetString("patient_id", *patientId);
    }
    patient.SetString("name", fields.name);
    patient.SetString("gender", fields.gender);
    patient.SetString("age", fields.age);
    patient.SetString("phone_number", fields.phoneNumber);
    patient.SetString("weight", fields.weight);
    patient.SetString("marital_status", fields.maritalStatus);
    patient.SetString("address", fields.address);
    patient.SetString("allergies", fields.allergies);
    patient.SetString("medical_history", fields.medicalHistory);
    patient.SetString("notes", fields.notes);
    patient.SetString("id_card_number", fields.idCardNumber);
    return patient.ToText();
}
