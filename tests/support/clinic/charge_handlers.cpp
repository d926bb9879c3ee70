#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// The charge desk and the pharmacy: their queues, a visit's sheet, the settlement and the dispensing. A visit
// moves 待收 → 已收 or 欠费 → 已发药 in the data set; the visits keep what is owed as a positive amount (as the
// day's list shows it), the sheets give it as the checkout sent it, below zero.

namespace {

Json::Value state(const char* value)
{
    Json::Value reply;
    reply["state"] = value;
    return reply;
}

// The day's visit of the record number, or null (also for an account the data set does not serve).
Json::Value* findVisit(ClinicExchange& exchange, const std::string& number)
{
    if (number.empty() || !exchange.State().ServesDataSet(exchange.Account())) {
        return nullptr;
    }
    for (Json::Value& visit : exchange.State().Data().Root()["visits"]) {
        if (TextMember(visit, "medical_record_number") == number) {
            return &visit;
        }
    }
    return nullptr;
}

std::string money(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The visits a desk lists, in the day's order, with the members a pick opens.
void replyQueue(ClinicExchange& exchange, const std::set<std::string>& statuses)
{
    std::vector<Json::Value> rows;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& visit : exchange.State().Data().Root()["visits"]) {
            if (statuses.count(TextMember(visit, "reception_status_data")) == 0) {
                continue;
            }
            Json::Value row;
            for (const char* key : {"medical_record_number",
                                    "patient_id",
                                    "name",
                                    "gender",
                                    "age",
                                    "phone_number",
                                    "doctor",
                                    "time_appointment",
                                    "reception_status_data"}) {
                row[key] = TextMember(visit, key);
            }
            rows.push_back(row);
        }
    }
    Json::Value reply = state("1");
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

void outpatient_2000(ClinicExchange& exchange)
{
    replyQueue(exchange, {"待收", "欠费", "已收", "已发药"});
}

void outpatient_3000(ClinicExchange& exchange)
{
    replyQueue(exchange, {"待收", "欠费", "已收", "已发药"});
}

// The visit's record with the amount due and what it still owes.
void replySheet(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    const Json::Value* visit = findVisit(exchange, number);
    const Json::Value& records = exchange.State().Data().Root()["visit_records"];
    if (visit == nullptr || !records.isMember(number)) {
        exchange.Reply(state("0"));
        return;
    }
    Json::Value record = records[number];
    record["amount"] = TextMember(*visit, "amount");
    const double owed = std::atof(TextMember(*visit, "unpaid_amount").c_str());
    record["unpaid_amount"] = owed > 0 ? money(-owed) : std::string("0.00");
    Json::Value reply = state("1");
    reply["data"] = CompactJson(record);
    exchange.Reply(reply);
}

void outpatient_2002(ClinicExchange& exchange)
{
    Json::Value* visit = findVisit(exchange, exchange.Member("medical_record_number"));
    const std::string status = exchange.Member("payment_status");
    const std::string current = visit == nullptr ? std::string() : TextMember(*visit, "reception_status_data");
    // Only a visit still to be paid, or one in arrears, can be settled.
    if ((current != "待收" && current != "欠费") || (status != "已收" && status != "欠费")) {
        exchange.Reply(state("0"));
        return;
    }
    const double unpaid = std::atof(exchange.Member("unpaid_amount").c_str());
    (*visit)["reception_status_data"] = status;
    (*visit)["actual_received_amount"] = exchange.Member("actual_received_amount");
    (*visit)["unpaid_amount"] = unpaid < 0 ? money(std::fabs(unpaid)) : std::string("0.00");
    (*visit)["payment_method"] = exchange.Member("payment_method");
    exchange.Print("settled " + exchange.Member("medical_record_number") + ": " + status + " by "
                   + exchange.Member("payment_method"));
    Json::Value reply = state("1");
    reply["payment_status"] = status;
    exchange.Reply(reply);
}

// The packages of the phone's account, each text followed by "&&&".
void outpatient_2003(ClinicExchange& exchange)
{
    const std::string phone = exchange.Member("phone_number");
    std::string packages;
    std::string account;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& package : exchange.State().Data().Root()["packages"]) {
            if (!phone.empty() && TextMember(package, "package_account") == phone) {
                account = phone;
                packages += CompactJson(package) + "&&&";
            }
        }
    }
    Json::Value reply = state("1");
    reply["packages_id"] = account;
    reply["data"] = packages;
    exchange.Reply(reply);
}

void outpatient_3002(ClinicExchange& exchange)
{
    const std::string number = exchange.Member("medical_record_number");
    Json::Value* visit = findVisit(exchange, number);
    // Herbs leave the pharmacy once they are paid for.
    if (visit == nullptr || TextMember(*visit, "reception_status_data") != "已收") {
        exchange.Reply(state("0"));
        return;
    }
    (*visit)["reception_status_data"] = "已发药";
    Json::Value& records = exchange.State().Data().Root()["visit_records"];
    if (records.isMember(number) && exchange.Request()["address_data"].isObject()) {
        records[number]["address_data"] = exchange.Request()["address_data"];
    }
    exchange.Print("dispensed " + number);
    exchange.Reply(state("1"));
}

} // namespace

void AddChargeHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_2000", outpatient_2000, ClinicAccess::LoggedIn);
    table.Add("outpatient_2001", replySheet, ClinicAccess::LoggedIn);
    table.Add("outpatient_2002", outpatient_2002, ClinicAccess::LoggedIn);
    table.Add("outpatient_2003", outpatient_2003, ClinicAccess::LoggedIn);
    table.Add("outpatient_3000", outpatient_3000, ClinicAccess::LoggedIn);
    table.Add("outpatient_3001", replySheet, ClinicAccess::LoggedIn);
    table.Add("outpatient_3002", outpatient_3002, ClinicAccess::LoggedIn);
}
