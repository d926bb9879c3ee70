#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One past visit of the patient as "outpatient_1012" lists it: the summary line of the visit-history tree.
struct VisitHistoryRow
{
    // The row's JSON text exactly as it came, for the row cache.
    Text text;
    Text recordNumber;
    Text diagnosis;
    Text doctor;
    // The visit's day as "2024年3月5日" (empty when the server's date does not read as one).
    Text date;
};

// The visits of "data" cut at "|" (trimmed, empty pieces dropped); nothing when the reply failed.
std::optional<std::vector<VisitHistoryRow>> ParseVisitHistory(const ServerReply& reply);

// One past record as "outpatient_1013" returns it, in the words of its read-only sheet.
struct HistoryRecord
{
    bool succeeded = false;
    Text recordNumber;
    // The tree item the request named; -1 when "id" is no number.
    int32_t id = -1;
    // Each module caption of "module_list" with its stored text ("//" still standing for a line break); only
    // the nine modules the sheet shows have a text.
    std::vector<std::pair<Text, Text>> modules;
    // One line per herb: name, blanks by the name's length, dose, unit and the decoction in parentheses.
    std::vector<Text> herbLines;
    // Doses per day, times per day, amount per take and when to take it, joined by two blanks; the advice.
    Text usage;
    Text advice;
    Text doseCount;
    Text prescriptionAmount;
    Text chargeAmount;
    // The visit's day as "2024-3-5".
    Text visitDate;
};

// A failed reply reads with `succeeded` false; a "data" that does not parse gives a sheet of empty members.
HistoryRecord ParseHistoryRecord(const ServerReply& reply);
// The sheet's amount line: "已收：¥ " and the charge amount once the visit is paid, "应收：¥ " and the amount while
// it is not. `dayStatus` is the visit's status in the day's list; a visit of an earlier day (not in the list,
// empty status) has been settled.
Text HistoryAmountText(const Text& chargeAmount, const Text& dayStatus);
// One herb line of the sheet from a herb's JSON text.
Text HistoryHerbLine(const Text& herbJson);

// The most images one record lists. They come from a phone that scans the record's upload code in WeChat or QQ,
// whose picture pickers hand over nine pictures at a time: twenty is two full uploads and then some, more than a
// consultation's tongue pictures and reports come to. Each is a card of about 600 pixels in the record's list
// and is fetched again whenever the list is rebuilt; links past the twentieth are not listed.
constexpr size_t kMostRecordImages = 20;

// The links of a record's "images" cut at "|" (trimmed, empty pieces dropped), at most kMostRecordImages.
TextArray RecordImageLinks(const Text& images);

// The image links of a record as "outpatient_1018" and "outpatient_1019" carry them.
struct RecordImageList
{
    // The record the server names; empty when it names none.
    Text recordNumber;
    TextArray urls;
};

// The links of "images" as RecordImageLinks reads them; nothing when the reply failed.
std::optional<RecordImageList> ParseRecordImages(const ServerReply& reply);
// The upload link ("url") of "outpatient_1017"; nothing when the reply failed.
std::optional<Text> ParseUploadLink(const ServerReply& reply);
