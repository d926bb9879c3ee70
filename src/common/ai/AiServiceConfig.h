#pragma once

#include "common/Text.h"

#include <optional>
#include <string>

// Where the AI chat service is and the key it is asked with, from config/ai.ini (section "service", keys
// "host" and "key"). The key is a secret: it lives only in that file and in the request's Authorization
// header, and is never logged, shown or written elsewhere.
struct AiServiceConfig
{
    // "name" or "name:port" (an IPv6 address in brackets); nothing of a path, user or query.
    std::string host;
    std::string key;

    static Text FilePath();
    // The service as config/ai.ini names it, or nothing when the file is missing or names no usable host or key.
    static std::optional<AiServiceConfig> Load();

    static bool IsUsableHost(const std::string& host);
    // Printable ASCII without blanks, so that it stays one header value.
    static bool IsUsableKey(const std::string& key);
};
