/*
 * Reads the replies to the account requests into plain values and turns their states into the
 * prompt to show. An AccountReply goes on to the outcome function of the request that was sent,
 * because a code such as "2" means something different for each request. An unreadable reply has
 * the empty state, matches no case and so gives no prompt.
 */
#include "core/replies/AccountReplies.h"

AccountReply ParseAccountReply(const ServerReply& reply)
{
    if (!reply.parsed) {
        return {};
    }
    const JsonObject& json = reply.json;
    // Filled by position, so the order must stay that of the members in AccountReply.
    return {json.GetString("state"), json.GetString("tips")};
}

LogonReply ParseLogonReply(const ServerReply& reply)
{
    if (!reply.parsed) {
        return {};
    }
    const JsonObject& json = reply.json;
    // The members are read whatever the state is, so a caller must look at the state before using
    // the rest.
    LogonReply out;
    out.state = json.GetString("state");
    out.clinicId = json.GetString("Clinic_ID");
    out.password = json.GetString("password");
    out.clinicName = json.GetString("ClinicName");
    out.openId = json.GetString("openid");
    out.nickname = json.GetString("nickname");
    out.headImgUrl = json.GetString("headimgurl");
    return out;
}

std::optional<PromptMessage> RegisterOutcome(const AccountReply& reply)
{
    if (reply.state == Text("1")) {
        return PromptMessage{true, "恭喜您，注册成功！"};
    }
    if (reply.state == Text("2")) {
        return PromptMessage{false, "机构名称已被占用，请重新输入！"};
    }
    if (reply.state == Text("3")) {
        return PromptMessage{false, "该手机号已被注册！"};
    }
    if (reply.state == Text("4")) {
        return PromptMessage{false, "短信验证码错误！"};
    }
    if (reply.state == Text("5")) {
        return PromptMessage{false, "两次密码不一致，请重新确认密码！"};
    }
    return std::nullopt;
}

std::optional<PromptMessage> RegisterCodeOutcome(const AccountReply& reply)
{
    if (reply.state == Text("1")) {
        return PromptMessage{true, "请注意查收短信验证码！"};
    }
    if (reply.state == Text("2")) {
        return PromptMessage{false, "手机号已被注册，有疑问请联系客服"};
    }
    if (reply.state == Text("3")) {
        // The server's own text is passed on as it came, even when it is empty.
        return PromptMessage{false, reply.tips};
    }
    return std::nullopt;
}

std::optional<PromptMessage> LogonCodeOutcome(const AccountReply& reply)
{
    if (reply.state == Text("1")) {
        return PromptMessage{true, "登录验证码发送成功！"};
    }
    if (reply.state == Text("2")) {
        return PromptMessage{false, "发送失败，请重试！"};
    }
    if (reply.state == Text("3")) {
        return PromptMessage{false, "该手机号未注册！"};
    }
    if (reply.state == Text("4")) {
        return PromptMessage{false, reply.tips};
    }
    return std::nullopt;
}
