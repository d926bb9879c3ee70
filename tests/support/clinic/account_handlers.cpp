/*
 * Takes a phone number from sign-up to log-in. A registration code sent to the phone is spent by
 * "register", which appends an account to the data set; a log-on code is then sent to that account
 * and spent by "logon", which answers with a credential for later requests. The steps share the
 * codes in ClinicState and the account list, and each handler ends in one reply. The "state"
 * digits have no common meaning: each request type has its own set.
 */
#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"

#include <algorithm>

// The version and account replies: sign-up, the SMS codes and the log-in.

namespace {

using Purpose = ClinicState::CodePurpose;

Json::Value state(const char* value)
{
    Json::Value reply;
    reply["state"] = value;
    return reply;
}

// A mainland mobile number, as the client's own form checks it.
bool isPhoneNumber(const std::string& text)
{
    // The length is tested first, so reading the first two characters stays in range. Eleven
    // digits beginning "12" are refused, since the second must be 3 to 9.
    return text.size() == 11 && text[0] == '1' && text[1] >= '3' && text[1] <= '9'
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void version(ClinicExchange& exchange)
{
    const Json::Value& server = exchange.State().Data().Root()["server"];
    Json::Value reply;
    reply["version"] = ClinicServer::Version();
    reply["name"] = TextMember(server, "name");
    reply["link"] = TextMember(server, "link");
    exchange.Reply(reply);
}

void logon_code(ClinicExchange& exchange)
{
    // Someone who asks for a code is not scanning the QR code.
    exchange.Session().pendingScan = 0;
    const std::string phone = exchange.Member("account");
    if (!isPhoneNumber(phone)) {
        Json::Value reply = state("4");
        reply["tips"] = "手机号格式错误，请重新输入！";
        exchange.Reply(reply);
        return;
    }
    // The code is sent only to a phone that has an account, the reverse of register_code, which
    // refuses such a phone.
    if (exchange.State().Data().FindAccount(phone) == nullptr) {
        exchange.Reply(state("3"));
        return;
    }
    const std::string code = exchange.State().SendCode(Purpose::LogOn, phone);
    exchange.Print("短信验证码（登录）" + phone + "：" + code);
    Json::Value reply = state("1");
    reply["tips"] = "";
    exchange.Reply(reply);
}

void logon(ClinicExchange& exchange)
{
    exchange.Session().pendingScan = 0;
    const std::string method = exchange.Member("method");
    const std::string account = exchange.Member("account");
    ClinicState& clinic = exchange.State();
    // Only method "2" goes on, and there the "password" member carries the SMS code rather than a
    // password.
    if (method != "2") {
        // Without the deployment's key pair the clinic cannot read an encrypted password.
        exchange.Print("密码登录未受理：示例诊所只接受短信验证码登录和微信扫码登录");
        exchange.Reply(state("2"));
        return;
    }
    const Json::Value* record = clinic.Data().FindAccount(account);
    // The account is looked up first, so an unknown one never touches the codes. UseCode spends a
    // right code and counts a wrong one, so it must run just once per attempt. Both failures give
    // the same state "2"; only the console line tells of them.
    if (record == nullptr || !clinic.UseCode(Purpose::LogOn, account, exchange.Member("password"))) {
        exchange.Print("登录失败：" + account);
        exchange.Reply(state("2"));
        return;
    }
    Json::Value reply = state("1");
    reply["Clinic_ID"] = TextMember(*record, "Clinic_ID");
    // Asked only after the code was accepted, so a failed log-in does not use up the one reply
    // that is to lack its credential. In that case no credential is issued either.
    if (!clinic.TakeWithheldCredential()) {
        reply["password"] = clinic.IssueCredential(account);
    }
    reply["ClinicName"] = TextMember(*record, "ClinicName");
    reply["openid"] = TextMember(*record, "openid");
    reply["nickname"] = TextMember(*record, "nickname");
    reply["headimgurl"] = TextMember(*record, "headimgurl");
    exchange.Print("已登录：" + account);
    exchange.Reply(reply);
}

void register_code(ClinicExchange& exchange)
{
    const std::string phone = exchange.Member("account");
    if (!isPhoneNumber(phone)) {
        Json::Value reply = state("3");
        reply["tips"] = "手机号格式错误，请重新输入！";
        exchange.Reply(reply);
        return;
    }
    if (exchange.State().Data().FindAccount(phone) != nullptr) {
        exchange.Reply(state("2"));
        return;
    }
    const std::string code = exchange.State().SendCode(Purpose::Register, phone);
    exchange.Print("短信验证码（注册）" + phone + "：" + code);
    exchange.Reply(state("1"));
}

// "register": the passwords come encrypted for a key pair the clinic does not hold, so state "5" (the two differ)
// is never given.
void handleRegister(ClinicExchange& exchange)
{
    ClinicState& clinic = exchange.State();
    Json::Value& accounts = clinic.Data().Root()["accounts"];
    const std::string clinicName = exchange.Member("ClinicName");
    const std::string phone = exchange.Member("account");
    // An empty name is answered as a taken one. The data set's own clinic is compared separately
    // from the accounts, so its name is refused even if no account carries it.
    const bool nameTaken = clinicName.empty() || TextMember(clinic.Data().Clinic(), "ClinicName") == clinicName
                           || std::any_of(accounts.begin(), accounts.end(), [&](const Json::Value& record) {
                                  return TextMember(record, "ClinicName") == clinicName;
                              });
    if (nameTaken) {
        exchange.Reply(state("2"));
        return;
    }
    if (clinic.Data().FindAccount(phone) != nullptr) {
        exchange.Reply(state("3"));
        return;
    }
    // Checked last because it changes state: a refusal for the name or the phone leaves the code
    // unspent, and the user can correct the form and send the same code again. A phone that was
    // never sent a registration code ends here too.
    if (!clinic.UseCode(Purpose::Register, phone, exchange.Member("message_code"))) {
        exchange.Reply(state("4"));
        return;
    }
    Json::Value record;
    record["account"] = phone;
    // The new clinic gets an ID of its own, "C" and eight random digits. ServesDataSet compares
    // this ID with the data set's, which is how a new clinic comes to see no records.
    record["Clinic_ID"] = "C" + clinic.RandomDigits(8);
    record["ClinicName"] = clinicName;
    record["openid"] = "";
    record["nickname"] = "";
    record["headimgurl"] = "";
    // From here on FindAccount has to find the phone for logon_code to send it a code.
    accounts.append(record);
    exchange.Print("已注册：" + phone + "（" + clinicName + "）");
    exchange.Reply(state("1"));
}

} // namespace

// These requests come before the client holds a credential, so a log-in check on them would shut
// everyone out.
void AddAccountHandlers(ClinicHandlerTable& table)
{
    table.Add("version", &version, ClinicAccess::Anyone);
    table.Add("logon_code", &logon_code, ClinicAccess::Anyone);
    table.Add("logon", &logon, ClinicAccess::Anyone);
    table.Add("register_code", &register_code, ClinicAccess::Anyone);
    // "register" is a reserved word in C++, so this handler's name differs from its request type.
    table.Add("register", &handleRegister, ClinicAccess::Anyone);
}
