#pragma once

#include "common/JsonObject.h"
#include "common/Text.h"

#include <span>

// A record whose members are all texts, read from and written to one JSON object through a table that names
// each member's key. The department, staff, drug and receipt records of the management and inventory replies
// are read so.
template <class Record> struct JsonField
{
    const char* key;
    Text Record::*member;
};

// Reads the members of `fields` from a row text into `record`. A text that does not parse as a whole leaves the
// record as it was and gives false, so that no member read before the error is kept; a member the object lacks
// reads as empty.
template <class Record>
bool ReadJsonFields(const Text& rowText, Record& record, std::span<const JsonField<Record>> fields)
{
    JsonObject json;
    if (!json.Parse(rowText)) {
        return false;
    }
    for (const JsonField<Record>& field : fields) {
        record.*field.member = json.GetString(field.key);
    }
    return true;
}

// The record of a row text; empty texts throughout when the text does not parse.
template <class Record> Record ReadJsonRecord(const Text& rowText, std::span<const JsonField<Record>> fields)
{
    Record record{};
    ReadJsonFields(rowText, record, fields);
    return record;
}

// Sets the members of `fields` in `json` as strings.
template <class Record>
void WriteJsonRecord(JsonObject& json, const Record& record, std::span<const JsonField<Record>> fields)
{
    for (const JsonField<Record>& field : fields) {
        json.SetString(field.key, record.*field.member);
    }
}
