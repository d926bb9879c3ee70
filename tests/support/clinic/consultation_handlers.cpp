#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <string>

// The consultation form's look-ups of one patient: the patient's details for the patient-settings panel and
// the patient's stored delivery address (the address search names a patient's address "A" + patient ID).

namespace {

const Json::Value* findPatient(ClinicExchange& exchange, const std::string& id)
{
    if (id.empty() || !exchange.State().ServesDataSet(exchange.Account())) {
        return nullptr;
    }
    for (const Json::Value& patient : exchange.State().Data().Root()["patients"]) {
        if (TextMember(patient, "patient_id") == id) {
            return &patient;
        }
    }
    return nullptr;
}

// The patient's members at the top level of the reply.
void outpatient_1006(ClinicExchange& exchange)
{
    Json::Value reply;
    const Json::Value* patient = findPatient(exchange, exchange.Member("patient_id"));
    if (patient != nullptr) {
        reply = *patient;
    }
    reply["state"] = patient != nullptr ? "1" : "0";
    exchange.Reply(reply);
}

void outpatient_1016(ClinicExchange& exchange)
{
    const std::string id = exchange.Member("content");
    const Json::Value* patient = id.rfind('A', 0) == 0 ? findPatient(exchange, id.substr(1)) : nullptr;
    Json::Value reply;
    reply["state"] = patient != nullptr ? "1" : "0";
    if (patient != nullptr) {
        Json::Value address;
        address["name"] = TextMember(*patient, "name");
        address["phone_number"] = TextMember(*patient, "phone_number");
        address["address"] = TextMember(*patient, "address");
        Json::Value row;
        row["ID"] = id;
        row["data"] = CompactJson(address);
        reply["data"] = CompactJson(row);
    }
    exchange.Reply(reply);
}

} // namespace

void AddConsultationHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_1006", outpatient_1006, ClinicAccess::LoggedIn);
    table.Add("outpatient_1016", outpatient_1016, ClinicAccess::LoggedIn);
}
