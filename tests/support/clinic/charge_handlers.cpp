#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"
#include "support/clinic/ClinicVisits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

Json::Value* findVisit(ClinicExchange& exchange, const std::string& number)
{
    return FindVisit(exchange.State(), exchange.Account(), number);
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

// The visit's record with the amount due and what it still owes: the record the doctor finished in this session
// or the one the data set keeps, so every visit the desks list has its sheet.
void replySheet(ClinicExchange& exchange)
{
    const Json::Value* visit = findVisit(exchange, exchange.Member("medical_record_number"));
    if (visit == nullptr || !HasRecord(exchange.State(), *visit)) {
        exchange.Reply(state("0"));
        return;
    }
    Json::Value record = StoredRecord(exchange.State(), *visit);
    record["amount"] = TextMember(*visit, "amount");
    const double owed = std::atof(TextMember(*visit, "unpaid_amount").c_str());
    record["unpaid_amount"] = owed > 0 ? money(-owed) : std::string("0.00");
    Json::Value reply = state("1");
    reply["data"] = CompactJson(record);
    exchange.Reply(reply);
}

// A visit paid from a package: the packages of the paying account that the settlement names by "ID" take the
// balances it sends.
void chargePackages(ClinicExchange& exchange)
{
    const std::string account = exchange.Member("phone_number");
    const std::string list = exchange.Member("package_description");
    size_t from = 0;
    while (from < list.size()) {
        const size_t at = list.find("&&&", from);
        const std::optional<Json::Value> sent =
            ParseJsonObject(list.substr(from, at == std::string::npos ? std::string::npos : at - from));
        for (Json::Value& package : exchange.State().Data().Root()["packages"]) {
            if (sent && TextMember(package, "ID") == TextMember(*sent, "ID")
                && TextMember(package, "package_account") == account) {
                package["recharge_amount"] = TextMember(*sent, "recharge_amount");
                package["gift_amount"] = TextMember(*sent, "gift_amount");
            }
        }
        if (at == std::string::npos) {
            break;
        }
        from = at + 3;
    }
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
    // A visit in arrears has been paid in part before: what it has received adds up.
    const std::string received = exchange.Member("actual_received_amount");
    (*visit)["actual_received_amount"] =
        current == "欠费"
            ? money(std::atof(TextMember(*visit, "actual_received_amount").c_str()) + std::atof(received.c_str()))
            : received;
    (*visit)["unpaid_amount"] = unpaid < 0 ? money(std::fabs(unpaid)) : std::string("0.00");
    (*visit)["payment_method"] = exchange.Member("payment_method");
    if (exchange.Member("payment_method") == "会员账号") {
        chargePackages(exchange);
    }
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
    // The record keeps the address the herbs went to: the one saved in the session, else the data set's.
    const Json::Value& address = exchange.Request()["address_data"];
    Json::Value& records = exchange.State().Data().Root()["visit_records"];
    std::optional<Json::Value> saved = ParseJsonObject(TextMember(*visit, "record"));
    if (address.isObject() && saved) {
        (*saved)["address_data"] = address;
        (*visit)["record"] = CompactJson(*saved);
    } else if (address.isObject() && records.isMember(number)) {
        records[number]["address_data"] = address;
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
