/*
 * Copies members of the WeChat replies into plain structs, giving empty texts when the reply did
 * not parse. "state" is passed on as text and not judged here, so callers must compare it
 * themselves before using the other fields.
 */
#include "core/replies/WeChatReplies.h"

QrLinkReply ParseQrLinkReply(const ServerReply& reply)
{
    if (!reply.parsed) {
        return {};
    }
    const JsonObject& json = reply.json;
    return {json.GetString("state"), json.GetString("url")};
}

BindingResult ParseBindingResult(const ServerReply& reply)
{
    if (!reply.parsed) {
        return {};
    }
    const JsonObject& json = reply.json;
    return {json.GetString("state"), json.GetString("nickname"), json.GetString("headimgurl")};
}

// Filled by member name because most of the seven fields are interchangeable texts that a
// positional list could silently swap.
WeChatLogon ParseWeChatLogon(const ServerReply& reply)
{
    if (!reply.parsed) {
        return {};
    }
    const JsonObject& json = reply.json;
    WeChatLogon out;
    out.state = json.GetString("state");
    out.clinicName = json.GetString("ClinicName");
    out.account = json.GetString("account");
    out.password = json.GetString("password");
    out.openId = json.GetString("openid");
    out.nickname = json.GetString("nickname");
    out.headImgUrl = json.GetString("headimgurl");
    return out;
}
