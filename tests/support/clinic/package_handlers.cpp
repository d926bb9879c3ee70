#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

// A patient's pre-paid packages on the patients page: saving a package's balances, the SMS code that binds
// another account's packages to a patient, the binding and the deletion. Each change is kept in the data set;
// the successful replies answer with the patient's package list, each package text followed by "&&&".

namespace {

Json::Value state(const char* value)
{
    Json::Value reply;
    reply["state"] = value;
    return reply;
}

// The request on the console without its credentials, so that a test can read the members the client sent.
void printRequest(ClinicExchange& exchange)
{
    Json::Value members = exchange.Request();
    members.removeMember("account");
    members.removeMember("password");
    exchange.Print("request " + CompactJson(members));
}

Json::Value& packages(ClinicExchange& exchange)
{
    return exchange.State().Data().Root()["packages"];
}

bool accountHasPackages(ClinicExchange& exchange, const std::string& account)
{
    for (const Json::Value& package : packages(exchange)) {
        if (!account.empty() && TextMember(package, "package_account") == account) {
            return true;
        }
    }
    return false;
}

std::string packageListOf(ClinicExchange& exchange, const std::string& patientId)
{
    std::string list;
    for (const Json::Value& package : packages(exchange)) {
        if (TextMember(package, "patient_id") == patientId) {
            list += CompactJson(package) + "&&&";
        }
    }
    return list;
}

// The package list as the client sends it, cut at "&&&".
std::vector<Json::Value> sentPackages(const std::string& list)
{
    std::vector<Json::Value> sent;
    size_t from = 0;
    while (from < list.size()) {
        const size_t at = list.find("&&&", from);
        const std::string piece = list.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (const std::optional<Json::Value> package = ParseJsonObject(piece)) {
            sent.push_back(*package);
        }
        if (at == std::string::npos) {
            break;
        }
        from = at + 3;
    }
    return sent;
}

// New balances for the account's packages the list names by "ID".
void outpatient_4006(ClinicExchange& exchange)
{
    printRequest(exchange);
    const std::string account = exchange.Member("ID");
    std::string patientId;
    if (exchange.State().ServesDataSet(exchange.Account())) {
        for (const Json::Value& sent : sentPackages(exchange.Member("data"))) {
            for (Json::Value& package : packages(exchange)) {
                if (TextMember(package, "ID") == TextMember(sent, "ID")
                    && TextMember(package, "package_account") == account) {
                    package["recharge_amount"] = TextMember(sent, "recharge_amount");
                    package["gift_amount"] = TextMember(sent, "gift_amount");
                    patientId = TextMember(package, "patient_id");
                }
            }
        }
    }
    if (patientId.empty()) {
        exchange.Reply(state("0"));
        return;
    }
    exchange.Print("package balances saved for " + account);
    Json::Value reply = state("1");
    reply["data"] = packageListOf(exchange, patientId);
    exchange.Reply(reply);
}

// A code to the account's phone; while one is out and unused the next must wait a minute.
void outpatient_4007_code(ClinicExchange& exchange)
{
    printRequest(exchange);
    const std::string account = exchange.Member("phone_number");
    if (!accountHasPackages(exchange, account)) {
        exchange.Reply(state("3"));
        return;
    }
    ClinicState& clinic = exchange.State();
    if (clinic.CodeFor(ClinicState::CodePurpose::BindPackage, account)) {
        Json::Value reply = state("2");
        reply["tips"] = "请 60 秒后再发送验证码";
        exchange.Reply(reply);
        return;
    }
    const std::string code = clinic.SendCode(ClinicState::CodePurpose::BindPackage, account);
    // Printed like the log-in codes, so that whoever runs the demo can type it where the patient would.
    exchange.Print("短信验证码（绑定套餐）" + account + "：" + code);
    Json::Value reply = state("1");
    reply["tips"] = "验证码已发送";
    exchange.Reply(reply);
}

// The account's packages become the patient's too, each under an identifier of its own.
void outpatient_4008(ClinicExchange& exchange)
{
    printRequest(exchange);
    const std::string patientId = exchange.Member("id_1");
    const std::string account = exchange.Member("id_2");
    if (!exchange.State().ServesDataSet(exchange.Account()) || !accountHasPackages(exchange, account)) {
        exchange.Reply(state("3"));
        return;
    }
    if (!exchange.State().UseCode(ClinicState::CodePurpose::BindPackage, account, exchange.Member("code"))) {
        exchange.Reply(state("2"));
        return;
    }
    Json::Value& all = packages(exchange);
    // A package the patient holds already, itself or as a copy, is not bound twice.
    std::set<std::string> held;
    for (const Json::Value& package : all) {
        if (TextMember(package, "patient_id") == patientId) {
            held.insert(TextMember(package, "ID"));
            held.insert(TextMember(package, "bound_from"));
        }
    }
    std::vector<Json::Value> bound;
    for (const Json::Value& package : all) {
        if (TextMember(package, "package_account") == account && held.count(TextMember(package, "ID")) == 0) {
            Json::Value copy = package;
            copy["patient_id"] = patientId;
            copy["bound_from"] = TextMember(package, "ID");
            bound.push_back(copy);
        }
    }
    for (Json::Value& copy : bound) {
        copy["ID"] = "K" + std::to_string(101 + all.size());
        all.append(copy);
    }
    exchange.Print("packages of " + account + " bound to " + patientId);
    Json::Value reply = state("1");
    reply["data"] = packageListOf(exchange, patientId);
    exchange.Reply(reply);
}

void outpatient_4009(ClinicExchange& exchange)
{
    printRequest(exchange);
    const std::string account = exchange.Member("packages_id");
    const std::optional<Json::Value> sent = ParseJsonObject(exchange.Member("data"));
    Json::Value& all = packages(exchange);
    if (sent && exchange.State().ServesDataSet(exchange.Account())) {
        for (Json::ArrayIndex i = 0; i < all.size(); ++i) {
            if (TextMember(all[i], "ID") == TextMember(*sent, "ID")
                && TextMember(all[i], "package_account") == account) {
                const std::string patientId = TextMember(all[i], "patient_id");
                Json::Value removed;
                all.removeIndex(i, &removed);
                exchange.Print("package deleted: " + TextMember(removed, "ID"));
                Json::Value reply = state("1");
                reply["data"] = packageListOf(exchange, patientId);
                exchange.Reply(reply);
                return;
            }
        }
    }
    exchange.Reply(state("0"));
}

} // namespace

void AddPackageHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_4006", outpatient_4006, ClinicAccess::LoggedIn);
    // The code request carries no credentials.
    table.Add("outpatient_4007_code", outpatient_4007_code, ClinicAccess::Anyone);
    table.Add("outpatient_4008", outpatient_4008, ClinicAccess::LoggedIn);
    table.Add("outpatient_4009", outpatient_4009, ClinicAccess::LoggedIn);
}
