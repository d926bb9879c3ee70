/*
 * Turns JSON messages into plain structs by looking up fixed keys. The parsers share no state, and
 * text that does not parse gives a `{}` result rather than an error, so a caller can only judge by
 * the fields.
 */
#include "shell/WeChatReplies.h"

#include "common/JsonObject.h"

QrLinkReply ParseQrLinkReply(const Text& reply)
{
    JsonObject json;
    if (!json.Parse(reply)) {
        return {};
    }
    return {json.GetString("state"), json.GetString("url")};
}

BindingResult ParseBindingResult(const Text& message)
{
    JsonObject json;
    if (!json.Parse(message)) {
        return {};
    }
    // Filled by position, so this order must match the member order of BindingResult.
    return {json.GetString("state"), json.GetString("nickname"), json.GetString("headimgurl")};
}

WeChatLogon ParseWeChatLogon(const Text& message)
{
    JsonObject json;
    if (!json.Parse(message)) {
        return {};
    }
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
