#pragma once

#include "common/Text.h"
#include "core/ServerReply.h"

// The WeChat messages, read into plain values (members as text; missing or unreadable reads as empty).

// "outpatient_wx_1000" and "outpatient_wx_1002": a QR link.
struct QrLinkReply
{
    Text state;
    Text url;
};
QrLinkReply ParseQrLinkReply(const ServerReply& reply);

// "outpatient_wx_1001": the binding result ("1" bound, "0" failed).
struct BindingResult
{
    Text state;
    Text nickname;
    Text headImgUrl;
};
BindingResult ParseBindingResult(const ServerReply& reply);

// "outpatient_wx_1003": the WeChat log-in.
struct WeChatLogon
{
    Text state;
    Text clinicName;
    Text account;
    Text password;
    Text openId;
    Text nickname;
    Text headImgUrl;
};
WeChatLogon ParseWeChatLogon(const ServerReply& reply);
