#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"
#include "support/clinic/ClinicVisits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The consultation form's searches: herbs, patients, fee items and delivery addresses, and the remembered
// decoction method of a herb. The day's visits: the waiting list, a new visit, deleting one, a visit's stored
// record, finishing, saving and sending a visit back to waiting, with the status changes the server makes, and
// a patient's past visits.

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return !part.empty() && ContainsAnyCase(text, part);
}

// The rows of a data set whose members named by `keys` hold the searched text; nothing for a clinic that
// serves no data set to this account.
std::vector<Json::Value> matching(ClinicExchange& exchange,
                                  const char* dataSet,
                                  const std::string& searched,
                                  std::initializer_list<const char*> keys)
{
    std::vector<Json::Value> rows;
    if (!exchange.State().ServesDataSet(exchange.Account())) {
        return rows;
    }
    for (const Json::Value& row : exchange.State().Data().Root()[dataSet]) {
        for (const char* key : keys) {
            if (contains(TextMember(row, key), searched)) {
                rows.push_back(row);
                break;
            }
        }
    }
    return rows;
}

void replyRows(ClinicExchange& exchange, const std::vector<Json::Value>& rows)
{
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

void outpatient_1002(ClinicExchange& exchange)
{
    exchange.Print("herb search: " + exchange.Member("conditions"));
    replyRows(exchange, matching(exchange, "herbs", exchange.Member("conditions"), {"name", "acronym", "herbid"}));
}

void outpatient_1004(ClinicExchange& exchange)
{
    const std::string name = exchange.Member("name");
    const std::string phone = exchange.Member("phone_number");
    exchange.Print("patient search: name=" + name + " phone=" + phone);
    replyRows(exchange,
              name.empty() ? matching(exchange, "patients", phone, {"phone_number"})
                           : matching(exchange, "patients", name, {"name"}));
}

void outpatient_1005(ClinicExchange& exchange)
{
    // The server keeps the method for the herb and answers nothing.
    exchange.Print("remembered decoction of " + exchange.Member("herbid") + ": " + exchange.Member("tisane"));
}

void outpatient_1014(ClinicExchange& exchange)
{
    exchange.Print("fee-item search: " + exchange.Member("content"));
    replyRows(exchange, matching(exchange, "fee_items", exchange.Member("content"), {"project_name"}));
}

// A patient's address on file is the delivery address the search finds.
void outpatient_1015(ClinicExchange& exchange)
{
    exchange.Print("address search: " + exchange.Member("content"));
    std::vector<Json::Value> rows;
    for (const Json::Value& patient :
         matching(exchange, "patients", exchange.Member("content"), {"name", "phone_number", "address"})) {
        Json::Value data;
        data["name"] = TextMember(patient, "name");
        data["phone_number"] = TextMember(patient, "phone_number");
        data["address"] = TextMember(patient, "address");
        Json::Value row;
        row["ID"] = "A" + TextMember(patient, "patient_id");
        row["data"] = CompactJson(data);
        rows.push_back(row);
    }
    replyRows(exchange, rows);
}

// --- the day's visits -------------------------------------------------------------------------------------------

Json::Value& visits(ClinicExchange& exchange)
{
    return exchange.State().Data().Root()["visits"];
}

Json::Value* findVisit(ClinicExchange& exchange, const std::string& number)
{
    return FindVisit(exchange.State(), exchange.Account(), number);
}

void replyState(ClinicExchange& exchange, bool success)
{
    Json::Value reply;
    reply["state"] = success ? "1" : "0";
    exchange.Reply(reply);
}

// A waiting-list row: the visit without the record the clinic keeps beside it.
Json::Value visitRow(const Json::Value& visit)
{
    Json::Value row = visit;
    row.removeMember("record");
    return row;
}

void outpatient_1001(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& visit : visits(exchange)) {
            rows.push_back(visitRow(visit));
        }
    }
    replyRows(exchange, rows);
}

// A new visit of an anonymous patient for the doctor, waiting, numbered after the day's last visit (a deleted one's
// number is never handed out again).
void outpatient_1000(ClinicExchange& exchange)
{
    if (!exchange.State().ServesDataSet(exchange.Account())) {
        replyState(exchange, false);
        return;
    }
    Json::Value& all = visits(exchange);
    const std::string today = exchange.State().Data().Root()["today"].asString();
    std::string day = today;
    day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
    const std::string prefix = "MZ" + day;
    unsigned highest = 0;
    for (const Json::Value& listed : all) {
        const std::string listedNumber = TextMember(listed, "medical_record_number");
        if (listedNumber.size() > prefix.size() && listedNumber.compare(0, prefix.size(), prefix) == 0) {
            highest = std::max(highest,
                               static_cast<unsigned>(std::strtoul(listedNumber.c_str() + prefix.size(), nullptr, 10)));
        }
    }
    char number[32];
    std::snprintf(number, sizeof number, "%s%03u", prefix.c_str(), exchange.State().NextVisitSerial(highest));
    Json::Value visit;
    visit["medical_record_number"] = number;
    visit["patient_id"] = "";
    visit["name"] = "匿名患者";
    visit["gender"] = "-1";
    visit["age"] = "";
    visit["phone_number"] = "";
    visit["doctor"] = exchange.Member("doctor");
    visit["time_appointment"] = today + " 17:00:00";
    visit["reception_status_data"] = "待诊";
    for (const char* key : {"amount", "actual_received_amount", "refund_amount", "unpaid_amount"}) {
        visit[key] = "0.00";
    }
    visit["refund_account"] = "";
    visit["payment_method"] = "";
    all.append(visit);
    exchange.Print(std::string("new visit ") + number);
    replyState(exchange, true);
}

void outpatient_1003(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    Json::Value& all = visits(exchange);
    Json::Value kept(Json::arrayValue);
    bool found = false;
    for (const Json::Value& visit : all) {
        if (exchange.State().ServesDataSet(exchange.Account()) && !number.empty()
            && TextMember(visit, "medical_record_number") == number) {
            found = true;
        } else {
            kept.append(visit);
        }
    }
    all = kept;
    replyState(exchange, found);
}

void outpatient_1008(ClinicExchange& exchange)
{
    const Json::Value* visit = findVisit(exchange, exchange.Member("medical_record_number"));
    if (visit == nullptr) {
        replyState(exchange, false);
        return;
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = CompactJson(StoredRecord(exchange.State(), *visit));
    exchange.Reply(reply);
}

// The record, its amounts and the patient as the doctor left them.
void keepConsultation(ClinicExchange& exchange, Json::Value& visit)
{
    visit["record"] = exchange.Member("data");
    visit["amount_details"] = exchange.Member("amount_details");
    visit["amount"] = TextMember(
        ParseJsonObject(exchange.Member("amount_details")).value_or(Json::Value(Json::objectValue)), "charge_amount");
    const Json::Value patient =
        ParseJsonObject(exchange.Member("data_patient")).value_or(Json::Value(Json::objectValue));
    for (const char* key : {"patient_id", "name", "gender", "age", "phone_number", "doctor"}) {
        if (!TextMember(patient, key).empty()) {
            visit[key] = TextMember(patient, key);
        }
    }
}

// A finished visit waits for the charge desk.
void outpatient_1007(ClinicExchange& exchange)
{
    Json::Value* visit = findVisit(exchange, exchange.Member("medical_record_number"));
    const std::string status = visit ? TextMember(*visit, "reception_status_data") : std::string();
    if (visit == nullptr || (status != "待诊" && status != "正在接诊")) {
        replyState(exchange, false);
        return;
    }
    keepConsultation(exchange, *visit);
    // Nothing is owed until the charge desk has settled the visit (as the day's seeded visits to be paid).
    (*visit)["reception_status_data"] = "待收";
    (*visit)["unpaid_amount"] = "0.00";
    exchange.Print("finished " + exchange.Member("medical_record_number"));
    replyState(exchange, true);
}

// A saved visit keeps its status; the client expects no answer, the clinic sends one all the same.
void outpatient_1009(ClinicExchange& exchange)
{
    Json::Value* visit = findVisit(exchange, exchange.Member("medical_record_number"));
    const std::string status = visit ? TextMember(*visit, "reception_status_data") : std::string();
    if (visit == nullptr || (status != "待诊" && status != "正在接诊")) {
        replyState(exchange, false);
        return;
    }
    keepConsultation(exchange, *visit);
    exchange.Print("saved " + exchange.Member("medical_record_number"));
    replyState(exchange, true);
}

// Only a visit the charge desk has not settled goes back to waiting.
void outpatient_1010(ClinicExchange& exchange)
{
    Json::Value* visit = findVisit(exchange, exchange.Member("medical_record_number"));
    if (visit == nullptr || TextMember(*visit, "reception_status_data") != "待收") {
        replyState(exchange, false);
        return;
    }
    (*visit)["reception_status_data"] = "待诊";
    (*visit)["unpaid_amount"] = "0.00";
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = "";
    exchange.Reply(reply);
}

// The patient's visits that have a record, newest first.
void outpatient_1012(ClinicExchange& exchange)
{
    const std::string patient = exchange.Member("ID");
    std::vector<Json::Value> rows;
    if (!patient.empty() && exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& visit : visits(exchange)) {
            if (TextMember(visit, "patient_id") != patient || TextMember(visit, "record").empty()) {
                continue;
            }
            const Json::Value record =
                ParseJsonObject(TextMember(visit, "record")).value_or(Json::Value(Json::objectValue));
            Json::Value row;
            row["medical_record_number"] = TextMember(visit, "medical_record_number");
            row["time_appointment"] = TextMember(visit, "time_appointment");
            row["doctor"] = TextMember(visit, "doctor");
            row["module_list"] = TextMember(record, "module_list");
            row["diagnosis"] = TextMember(record, "diagnosis");
            rows.insert(rows.begin(), row);
        }
        // Then the records of earlier days, as the clinic keeps them (newest first).
        for (const Json::Value& record : exchange.State().Data().Root()["records"]) {
            if (TextMember(record, "patient_id") != patient) {
                continue;
            }
            Json::Value row;
            for (const char* key :
                 {"medical_record_number", "time_appointment", "doctor", "module_list", "diagnosis"}) {
                row[key] = TextMember(record, key);
            }
            rows.push_back(row);
        }
    }
    replyRows(exchange, rows);
}

// One past record, for the history view; "id" comes back as it was sent.
void outpatient_1013(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    const Json::Value* visit = findVisit(exchange, number);
    Json::Value reply;
    reply["state"] = visit ? "1" : "0";
    reply["medical_record_number"] = number;
    reply["id"] = exchange.Member("id");
    reply["data"] = visit ? CompactJson(StoredRecord(exchange.State(), *visit)) : std::string();
    // A record of an earlier day.
    if (visit == nullptr && !number.empty() && exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& record : exchange.State().Data().Root()["records"]) {
            if (TextMember(record, "medical_record_number") == number) {
                reply["state"] = "1";
                reply["data"] = CompactJson(record);
            }
        }
    }
    exchange.Reply(reply);
}

} // namespace

void AddOutpatientHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_1000", outpatient_1000, ClinicAccess::LoggedIn);
    table.Add("outpatient_1001", outpatient_1001, ClinicAccess::LoggedIn);
    table.Add("outpatient_1003", outpatient_1003, ClinicAccess::LoggedIn);
    table.Add("outpatient_1007", outpatient_1007, ClinicAccess::LoggedIn);
    table.Add("outpatient_1008", outpatient_1008, ClinicAccess::LoggedIn);
    table.Add("outpatient_1009", outpatient_1009, ClinicAccess::LoggedIn);
    table.Add("outpatient_1010", outpatient_1010, ClinicAccess::LoggedIn);
    table.Add("outpatient_1012", outpatient_1012, ClinicAccess::LoggedIn);
    table.Add("outpatient_1013", outpatient_1013, ClinicAccess::LoggedIn);
    table.Add("outpatient_1002", outpatient_1002, ClinicAccess::LoggedIn);
    table.Add("outpatient_1004", outpatient_1004, ClinicAccess::LoggedIn);
    table.Add("outpatient_1005", outpatient_1005, ClinicAccess::LoggedIn);
    table.Add("outpatient_1014", outpatient_1014, ClinicAccess::LoggedIn);
    table.Add("outpatient_1015", outpatient_1015, ClinicAccess::LoggedIn);
}
