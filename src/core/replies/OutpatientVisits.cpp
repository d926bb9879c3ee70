/*
 * Reads the day's visits and one stored medical record from their replies. A visit list is cut at
 * "|" into entries, and each entry keeps its own JSON text beside the members read from it. A
 * stored record is JSON whose address and amounts are JSON texts in turn, so loading it parses in
 * layers and leaves the cutting of fee and herb lines to RecordLines. The parsed record travels in
 * the result, because LoadedRecord::Module looks up module texts in it later.
 */
#include "core/replies/OutpatientVisits.h"

#include "common/RowSplitter.h"
#include "common/TextArray.h"
#include "core/replies/RecordLines.h"

namespace {

int32_t leadingInt(const Text& text)
{
    return ReplyInt32(text);
}

} // namespace

VisitEntry ParseVisitEntry(const Text& text)
{
    JsonObject row;
    row.Parse(text);
    VisitEntry entry;
    entry.text = text;
    entry.recordNumber = row.GetString("medical_record_number");
    entry.patientId = row.GetString("patient_id");
    entry.name = row.GetString("name");
    entry.gender = row.GetString("gender");
    entry.age = row.GetString("age");
    entry.phoneNumber = row.GetString("phone_number");
    entry.doctor = row.GetString("doctor");
    entry.status = row.GetString("reception_status_data");
    entry.timeAppointment = row.GetString("time_appointment");
    entry.visitKindIndex = leadingInt(row.GetString("Initial"));
    // The raw gender text and its combo index are both kept, and the index is derived from the
    // text just read.
    entry.genderIndex = ReplyGenderEntry(entry.gender);
    return entry;
}

std::optional<std::vector<VisitEntry>> ParseVisitList(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    std::vector<VisitEntry> entries;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), Text("|"))) {
        entries.push_back(ParseVisitEntry(piece));
    }
    return entries;
}

// Gives "chief_complaint" for "主诉", and an unlisted caption back unchanged. LoadedRecord::Module
// reads stored texts through these names, so changing one hides the text that records already hold
// under the old name.
Text RecordModuleMember(const Text& caption)
{
    static const char* const kModules[][2] = {{"发病日期", "onset_date"},
                                              {"主诉", "chief_complaint"},
                                              {"望闻问切", "look"},
                                              {"现病史", "history_of_present_illness"},
                                              {"既往史", "past_medical_history"},
                                              {"过敏史", "allergies"},
                                              {"诊断", "diagnosis"},
                                              {"辨证", "pattern_differentiation"},
                                              {"治法", "treatment_methods"},
                                              {"方药", "formula_name"}};
    for (const auto& module : kModules) {
        if (caption == Text(module[0])) {
            return Text(module[1]);
        }
    }
    return caption;
}

LoadedRecord ParseLoadedRecord(const Text& recordText)
{
    LoadedRecord loaded;
    loaded.recordText = recordText;
    // A reference, so that the parse fills the object that is returned; with a local copy, Module
    // would find nothing.
    JsonObject& record = loaded.record;
    record.Parse(recordText);
    loaded.moduleList = record.GetString("module_list");
    loaded.amountText = record.GetString("amount_details");
    loaded.addressId = record.GetString("address_id");
    // "address_data" holds the address as JSON text, separate from "address_id", so an address
    // without an id can be read too.
    JsonObject address;
    address.Parse(record.GetString("address_data"));
    loaded.recipient = address.GetString("name");
    loaded.recipientPhone = address.GetString("phone_number");
    loaded.deliveryAddress = address.GetString("address");
    loaded.feeLines = RecordLines::FeeLines(record.GetString("project_1"));
    loaded.herbLines = RecordLines::HerbLines(record.GetString("project_2"));
    loaded.doseCount = record.GetString("project_2_number");
    loaded.usage = RecordLines::Usage(record.GetString("project_2_med_instr"));
    loaded.images = record.GetString("images");
    JsonObject amounts;
    // Parses the text stored above, so amountText has to be set before this point.
    amounts.Parse(loaded.amountText);
    loaded.chargeAmount = amounts.GetString("charge_amount");
    return loaded;
}

std::optional<LoadedRecord> ParseRecordLoad(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    return ParseLoadedRecord(reply.json.GetString("data"));
}
