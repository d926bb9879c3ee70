#pragma once

#include "common/Text.h"
#include "core/ServerReply.h"
#include "core/replies/PromptMessage.h"

#include <optional>

// The replies to the account requests, read into plain values. Every member is read as text; a missing
// member, or a reply that does not parse, reads as the empty text, so an unreadable reply has the empty state.

// "register", "register_code" and "logon_code".
struct AccountReply
{
    Text state;
    Text tips;
};
AccountReply ParseAccountReply(const ServerReply& reply);

// "logon". The members after "Clinic_ID" mean something only in state "1".
struct LogonReply
{
    Text state;
    Text clinicId;
    // The credential the server issues; may be empty, then the client's own encrypted password stands in.
    Text password;
    Text clinicName;
    Text openId;
    Text nickname;
    Text headImgUrl;
};
LogonReply ParseLogonReply(const ServerReply& reply);

// The prompt of each outcome; nothing for a state that has none.
std::optional<PromptMessage> RegisterOutcome(const AccountReply& reply);
std::optional<PromptMessage> RegisterCodeOutcome(const AccountReply& reply);
std::optional<PromptMessage> LogonCodeOutcome(const AccountReply& reply);
