#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

// The WeChat QR codes. No phone scans them: the clinic plays the phone and sends the scan's outcome on its own,
// a few seconds after the code was asked for.

namespace {

// Links of our own scheme: drawn as QR codes by the client, never fetched by anyone.
std::string qrLink(const char* purpose, uint64_t ticket)
{
    return std::string("vantiro-demo://wechat/") + purpose + "?ticket=" + std::to_string(ticket);
}

void sendLogOnScan(ClinicExchange& exchange, uint64_t ticket)
{
    if (exchange.Session().pendingScan != ticket) {
        return;
    }
    exchange.Session().pendingScan = 0;
    ClinicState& clinic = exchange.State();
    Json::Value message;
    message["type"] = "outpatient_wx_1003";
    const Json::Value* record = clinic.Data().FirstWeChatAccount();
    if (record == nullptr) {
        message["state"] = "0";
        exchange.Print("微信扫码登录失败：没有绑定微信的账号");
        exchange.Send(message);
        return;
    }
    const std::string account = TextMember(*record, "account");
    message["state"] = "1";
    message["ClinicName"] = TextMember(*record, "ClinicName");
    message["account"] = account;
    message["password"] = clinic.IssueCredential(account);
    message["openid"] = TextMember(*record, "openid");
    message["nickname"] = TextMember(*record, "nickname");
    message["headimgurl"] = TextMember(*record, "headimgurl");
    exchange.Print("微信扫码登录：" + account);
    exchange.Send(message);
}

void sendBindingScan(ClinicExchange& exchange, const std::string& account)
{
    ClinicState& clinic = exchange.State();
    Json::Value* record = clinic.Data().FindAccount(account);
    Json::Value message;
    message["type"] = "outpatient_wx_1001";
    if (record == nullptr) {
        message["state"] = "0";
        exchange.Send(message);
        return;
    }
    if (TextMember(*record, "openid").empty()) {
        (*record)["openid"] = "o" + clinic.RandomHex(27);
        (*record)["nickname"] = "微信用户" + account.substr(account.size() - std::min<size_t>(4, account.size()));
    }
    message["state"] = "1";
    message["nickname"] = TextMember(*record, "nickname");
    message["headimgurl"] = TextMember(*record, "headimgurl");
    exchange.Print("微信已绑定：" + account);
    exchange.Send(message);
}

Json::Value qrReply(const std::string& url)
{
    Json::Value reply;
    reply["state"] = "1";
    reply["url"] = url;
    return reply;
}

// The log-in QR code; its scan logs in the first account bound to WeChat.
void outpatient_wx_1002(ClinicExchange& exchange)
{
    const uint64_t ticket = exchange.NewTicket();
    exchange.Reply(qrReply(qrLink("login", ticket)));
    if (const auto delay = exchange.WeChatScanDelay()) {
        exchange.Session().pendingScan = ticket;
        exchange.Later(*delay, [ticket](ClinicExchange& later) { sendLogOnScan(later, ticket); });
    }
}

// The binding QR code of the logged-in account; its scan binds a WeChat identity to it.
void outpatient_wx_1000(ClinicExchange& exchange)
{
    const uint64_t ticket = exchange.NewTicket();
    exchange.Reply(qrReply(qrLink("bind", ticket)));
    if (const auto delay = exchange.WeChatScanDelay()) {
        exchange.Later(*delay,
                       [account = exchange.Account()](ClinicExchange& later) { sendBindingScan(later, account); });
    }
}

} // namespace

void AddWeChatHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_wx_1000", &outpatient_wx_1000, ClinicAccess::LoggedIn);
    table.Add("outpatient_wx_1002", &outpatient_wx_1002, ClinicAccess::Anyone);
}
