/*
 * Finds a visit in the data set and builds the record that goes out for it. FindVisit hands out a
 * pointer into the data set, so a caller's edits through it are kept. StoredRecord works on a copy
 * and lays the visit's own members over the record's, so building a reply changes nothing.
 */
#include "support/clinic/ClinicVisits.h"

#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

Json::Value* FindVisit(ClinicState& state, const std::string& account, const std::string& number)
{
    if (number.empty() || !state.ServesDataSet(account)) {
        return nullptr;
    }
    for (Json::Value& visit : state.Data().Root()["visits"]) {
        if (TextMember(visit, "medical_record_number") == number) {
            return &visit;
        }
    }
    return nullptr;
}

bool HasRecord(const ClinicState& state, const Json::Value& visit)
{
    return !TextMember(visit, "record").empty()
           || state.Data().Root()["visit_records"].isMember(TextMember(visit, "medical_record_number"));
}

Json::Value StoredRecord(const ClinicState& state, const Json::Value& visit)
{
    const std::string number = TextMember(visit, "medical_record_number");
    const Json::Value& kept = state.Data().Root()["visit_records"];
    Json::Value record = ParseJsonObject(TextMember(visit, "record"))
                             .value_or(kept.isMember(number) ? kept[number] : Json::Value(Json::objectValue));
    // The amounts the doctor sent with the record; a seeded record carries its own.
    const Json::Value amounts =
        ParseJsonObject(TextMember(visit, "amount_details"))
            .value_or(ParseJsonObject(TextMember(record, "amount_details")).value_or(Json::Value(Json::objectValue)));
    Json::Value details;
    // Without a "charge_amount" among the amounts the visit's "amount" is taken: an "amount" of
    // "50" and no details give a charge of "50".
    details["charge_amount"] =
        amounts.isMember("charge_amount") ? amounts["charge_amount"].asString() : TextMember(visit, "amount");
    details["item_amount"] = TextMember(amounts, "item_amount");
    details["prescription_amount"] = TextMember(amounts, "prescription_amount");
    // This replaces the record's own "amount_details", so it has to come after they were read as a
    // fallback above.
    record["amount_details"] = CompactJson(details);
    for (const char* key :
         {"medical_record_number", "name", "gender", "age", "phone_number", "doctor", "time_appointment"}) {
        record[key] = TextMember(visit, key);
    }
    // A visit without images leaves those of the record in place.
    if (!TextMember(visit, "images").empty()) {
        record["images"] = TextMember(visit, "images");
    }
    return record;
}
