/*
 * Reads the replies behind a patient's visit history: the list of past visits, one past record as
 * a read-only sheet, the record's images and the upload link. Most parsers give nothing for a
 * failed reply, but ParseHistoryRecord always returns a sheet, so callers must look at its
 * `succeeded`. For a good reply it lets ParseLoadedRecord take the stored record apart and then
 * words the parts for display through the helpers here. Dates go through PatientListDate, so both
 * views accept the same forms.
 */
#include "core/replies/RecordHistory.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"
#include "core/replies/OutpatientVisits.h"
#include "core/replies/PatientReplies.h"

namespace {

// The modules the sheet shows a text for; any other caption ("方药" included) shows an empty one.
bool shownModule(const Text& caption)
{
    static const char* const kShown[] = {
        "发病日期", "主诉", "望闻问切", "现病史", "既往史", "过敏史", "诊断", "辨证", "治法"};
    for (const char* shown : kShown) {
        if (caption == Text(shown)) {
            return true;
        }
    }
    return false;
}

// "2024年3月5日" as "2024-3-5".
Text dashedDate(const Text& dateTime)
{
    // "2024-03-05 10:20:00" first becomes "2024年3月5日" and then "2024-3-5". A date that cannot be
    // read is empty already and stays so.
    const Text day = PatientListDate(dateTime);
    return day.Replaced(Text("年"), Text("-")).Replaced(Text("月"), Text("-")).Replaced(Text("日"), Text());
}

// A whole decimal number, without sign or blanks; -1 for anything else.
int32_t wholeNumber(const Text& text)
{
    // Nine digits reach 999999999 at most, which fits an int32_t; ten could overflow it. Since
    // signs are refused too, -1 cannot be mistaken for a number that was read.
    if (text.IsEmpty() || text.Length() > 9) {
        return -1;
    }
    int32_t value = 0;
    for (const char16_t unit : text.Units()) {
        if (unit < u'0' || unit > u'9') {
            return -1;
        }
        value = value * 10 + (unit - u'0');
    }
    return value;
}

} // namespace

std::optional<std::vector<VisitHistoryRow>> ParseVisitHistory(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    std::vector<VisitHistoryRow> rows;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), Text("|"))) {
        JsonObject row;
        // The result is not checked: a piece that is not JSON still gives a row carrying its text,
        // so no visit drops out of the list.
        row.Parse(piece);
        rows.push_back({piece,
                        row.GetString("medical_record_number"),
                        row.GetString("diagnosis"),
                        row.GetString("doctor"),
                        PatientListDate(row.GetString("time_appointment"))});
    }
    return rows;
}

Text HistoryHerbLine(const Text& herbJson)
{
    JsonObject herb;
    herb.Parse(herbJson);
    const Text name = herb.GetString("tcmname");
    Text line = name;
    // Pads the name so that doses line up, counting a Chinese character as two blanks wide: 2
    // characters and 6 blanks, 3 and 4, or 4 and 2 all come to ten. Names of other lengths get no
    // padding, and the dose follows directly.
    switch (name.Length()) {
    case 2:
        line += "      ";
        break;
    case 3:
        line += "    ";
        break;
    case 4:
        line += "  ";
        break;
    default:
        break;
    }
    line += herb.GetString("qty") + " " + herb.GetString("sale_unit");
    const Text tisane = herb.GetString("tisane");
    if (!tisane.IsEmpty()) {
        line += "(" + tisane + ")";
    }
    return line;
}

Text HistoryAmountText(const Text& chargeAmount, const Text& dayStatus)
{
    // The status must match exactly; any text other than these two, or none, makes the amount one
    // still due.
    const bool paid = dayStatus.IsEmpty() || dayStatus == Text("已收") || dayStatus == Text("已发药");
    return Text(paid ? "已收：¥ " : "应收：¥ ") + chargeAmount;
}

HistoryRecord ParseHistoryRecord(const ServerReply& reply)
{
    HistoryRecord sheet;
    sheet.succeeded = ReplySucceeded(reply);
    // The number and id are read before the success check, so a failed reply can still be matched
    // to the record and tree item it names.
    sheet.recordNumber = reply.json.GetString("medical_record_number");
    sheet.id = wholeNumber(reply.json.GetString("id"));
    if (!sheet.succeeded) {
        return sheet;
    }
    const LoadedRecord record = ParseLoadedRecord(reply.json.GetString("data"));
    for (const Text& caption : record.moduleList.Split(Text("-"))) {
        // Captions without a shown text are kept as well, so the list has the entries and order of
        // "module_list".
        sheet.modules.emplace_back(caption, shownModule(caption) ? record.Module(caption) : Text());
    }
    for (const Text& herb : record.herbLines) {
        sheet.herbLines.push_back(HistoryHerbLine(herb));
    }
    // The blanks between the parts remain when parts are empty, so a record without instructions
    // gives six blanks.
    sheet.usage = record.usage[0] + "  " + record.usage[1] + "  " + record.usage[2] + "  " + record.usage[3];
    sheet.advice = record.usage[4];
    sheet.doseCount = record.doseCount;
    // The amounts are a JSON text of their own inside the record and need their own parse.
    JsonObject amounts;
    amounts.Parse(record.amountText);
    sheet.prescriptionAmount = amounts.GetString("prescription_amount");
    sheet.chargeAmount = amounts.GetString("charge_amount");
    sheet.visitDate = dashedDate(record.record.GetString("time_appointment"));
    return sheet;
}

TextArray RecordImageLinks(const Text& images)
{
    TextArray links = images.Split("|");
    // Shortens only: 25 links keep their first 20. Without the test, resize would fill a shorter
    // list up with empty links.
    if (links.size() > kMostRecordImages) {
        links.resize(kMostRecordImages);
    }
    return links;
}

// A good reply without images gives a list with no links, which differs from the nothing of a
// failed reply.
std::optional<RecordImageList> ParseRecordImages(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    return RecordImageList{reply.json.GetString("medical_record_number"),
                           RecordImageLinks(reply.json.GetString("images"))};
}

std::optional<Text> ParseUploadLink(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return std::nullopt;
    }
    return reply.json.GetString("url");
}
