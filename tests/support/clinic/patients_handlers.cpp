#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

// The patients page: the clinic's patient files, a patient's profile with its packages, its visits and one
// stored record. Files the client adds or changes are kept for the life of the clinic.

namespace {

// The profile members a patient file may carry beside the data set's own.
constexpr const char* kFileMembers[] = {"name",
                                        "gender",
                                        "age",
                                        "phone_number",
                                        "weight",
                                        "marital_status",
                                        "address",
                                        "allergies",
                                        "medical_history",
                                        "notes",
                                        "id_card_number"};

void replyState(ClinicExchange& exchange, const char* state)
{
    Json::Value reply;
    reply["state"] = state;
    exchange.Reply(reply);
}

Json::Value* findPatient(ClinicExchange& exchange, const std::string& id)
{
    for (Json::Value& patient : exchange.State().Data().Root()["patients"]) {
        if (TextMember(patient, "patient_id") == id) {
            return &patient;
        }
    }
    return nullptr;
}

// A patient as the list and the profile give it: the file's creation time under the name the client reads.
Json::Value asListed(const Json::Value& patient)
{
    Json::Value row = patient;
    row["created_at"] = TextMember(patient, "created_time");
    row.removeMember("created_time");
    return row;
}

// The clinic lives on its own day: a file made now is dated the clinic's today, at the machine's time of day.
std::string createdNow(ClinicExchange& exchange)
{
    const std::chrono::year_month_day day = exchange.State().Data().Today();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%04d-%02u-%02u %02d:%02d:%02d",
                  static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()),
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec);
    return text;
}

void outpatient_4000(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& patient : exchange.State().Data().Root()["patients"]) {
            rows.push_back(asListed(patient));
        }
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

// A new file: the client sends no identifier; the clinic gives the next one.
void outpatient_4001(ClinicExchange& exchange)
{
    const std::optional<Json::Value> sent = ParseJsonObject(exchange.Member("data"));
    if (!sent || TextMember(*sent, "name").empty() || !exchange.State().ServesDataSet(exchange.Account())) {
        replyState(exchange, "0");
        return;
    }
    Json::Value& patients = exchange.State().Data().Root()["patients"];
    Json::Value patient(Json::objectValue);
    patient["patient_id"] = "P" + std::to_string(1001 + patients.size());
    for (const char* member : kFileMembers) {
        patient[member] = TextMember(*sent, member);
    }
    patient["created_time"] = createdNow(exchange);
    patients.append(patient);
    exchange.Print("patient file added: " + TextMember(patient, "patient_id"));
    replyState(exchange, "1");
}

void outpatient_4002(ClinicExchange& exchange)
{
    const std::string id = exchange.Member("ID");
    const Json::Value* patient =
        exchange.State().ServesDataSet(exchange.Account()) ? findPatient(exchange, id) : nullptr;
    if (patient == nullptr) {
        replyState(exchange, "0");
        return;
    }
    const Json::Value& root = exchange.State().Data().Root();
    Json::Value profile = asListed(*patient);
    for (const std::string& member : root["patient_files"][id].getMemberNames()) {
        profile[member] = root["patient_files"][id][member];
    }
    // The patient's packages and, by their account, everyone bound to them.
    std::string packages;
    std::string account;
    for (const Json::Value& package : root["packages"]) {
        if (TextMember(package, "patient_id") == id) {
            packages += CompactJson(package) + "&&&";
            account = TextMember(package, "package_account");
        }
    }
    // Each patient bound to the account once, however many of its packages they hold.
    std::string names;
    std::set<std::string> named;
    for (const Json::Value& package : root["packages"]) {
        if (!account.empty() && TextMember(package, "package_account") == account
            && named.insert(TextMember(package, "patient_id")).second) {
            if (const Json::Value* bound = findPatient(exchange, TextMember(package, "patient_id"))) {
                names += (names.empty() ? "" : "&") + TextMember(*bound, "name");
            }
        }
    }
    profile["packages_id"] = account;
    profile["package_description"] = packages;
    profile["patient_name_data"] = names;
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = CompactJson(profile);
    exchange.Reply(reply);
}

void outpatient_4003(ClinicExchange& exchange)
{
    const std::optional<Json::Value> sent = ParseJsonObject(exchange.Member("data"));
    Json::Value* patient = sent && exchange.State().ServesDataSet(exchange.Account())
                               ? findPatient(exchange, TextMember(*sent, "patient_id"))
                               : nullptr;
    if (patient == nullptr) {
        replyState(exchange, "0");
        return;
    }
    const std::string id = TextMember(*patient, "patient_id");
    // The data set's extra file of the patient would otherwise lay its old values over the saved ones.
    Json::Value& files = exchange.State().Data().Root()["patient_files"];
    for (const char* member : kFileMembers) {
        (*patient)[member] = TextMember(*sent, member);
        if (files.isMember(id)) {
            files[id].removeMember(member);
        }
    }
    exchange.Print("patient file changed: " + id);
    replyState(exchange, "1");
}

// The stored records first, newest first, then the day's visits that have none yet.
void outpatient_4004(ClinicExchange& exchange)
{
    const std::string id = exchange.Member("ID");
    std::vector<Json::Value> rows;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        const Json::Value& root = exchange.State().Data().Root();
        for (const Json::Value& record : root["records"]) {
            if (TextMember(record, "patient_id") == id) {
                rows.push_back(record);
            }
        }
        for (const Json::Value& visit : root["visits"]) {
            if (TextMember(visit, "patient_id") == id) {
                rows.insert(rows.begin(), visit);
            }
        }
    }
    std::vector<Json::Value> listed;
    for (const Json::Value& row : rows) {
        Json::Value visit;
        for (const char* member : {"time_appointment", "doctor", "diagnosis", "medical_record_number"}) {
            visit[member] = TextMember(row, member);
        }
        listed.push_back(visit);
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = JoinRows(listed, "|");
    exchange.Reply(reply);
}

void outpatient_4005(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& record : exchange.State().Data().Root()["records"]) {
            if (TextMember(record, "medical_record_number") == number) {
                Json::Value reply;
                reply["state"] = "1";
                reply["data"] = CompactJson(record);
                exchange.Reply(reply);
                return;
            }
        }
    }
    replyState(exchange, "0");
}

} // namespace

void AddPatientsHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_4000", outpatient_4000, ClinicAccess::LoggedIn);
    table.Add("outpatient_4001", outpatient_4001, ClinicAccess::LoggedIn);
    table.Add("outpatient_4002", outpatient_4002, ClinicAccess::LoggedIn);
    table.Add("outpatient_4003", outpatient_4003, ClinicAccess::LoggedIn);
    table.Add("outpatient_4004", outpatient_4004, ClinicAccess::LoggedIn);
    table.Add("outpatient_4005", outpatient_4005, ClinicAccess::LoggedIn);
}
