#include "common/ai/AiServiceConfig.h"

#include "common/IniFile.h"
#include "common/platform/ProgramFolder.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr size_t kMaxHostLength = 255;
constexpr size_t kMaxKeyLength = 512;

} // namespace

Text AiServiceConfig::FilePath()
{
    return ProgramFolder::Path() + "config/ai.ini";
}

std::optional<AiServiceConfig> AiServiceConfig::Load()
{
    const Text file = FilePath();
    AiServiceConfig config;
    config.host = IniFile::Read(file, "service", "host").ToUtf8();
    config.key = IniFile::Read(file, "service", "key").ToUtf8();
    if (!IsUsableHost(config.host) || !IsUsableKey(config.key)) {
        return std::nullopt;
    }
    return config;
}

bool AiServiceConfig::IsUsableHost(const std::string& host)
{
    // Only what a host and port may hold: the address is "https://" + host + a fixed path, so a "/", "@", "?"
    // or "#" would change what is asked, or of whom.
    return !host.empty() && host.size() <= kMaxHostLength && std::all_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalnum(byte) != 0 || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

bool AiServiceConfig::IsUsableKey(const std::string& key)
{
    return !key.empty() && key.size() <= kMaxKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F;
    });
}
