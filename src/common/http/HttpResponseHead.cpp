/*
 * Looks up a header in the stored lines, comparing names without regard to case and trimming
 * blanks around name and value. The lines are scanned in order on each call.
 */
#include "common/http/HttpResponseHead.h"

#include <algorithm>
#include <cctype>

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, which keeps std::equal from reading past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view value)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back()))
        value.remove_suffix(1);
    return value;
}

} // namespace

std::optional<std::string> HttpResponseHead::Header(std::string_view name) const
{
    for (const std::string& line : headerLines) {
        // Only the first colon separates: "Host: a:80" gives "a:80". Lines without one are
        // skipped.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        if (equalsIgnoringCase(trimmed(std::string_view(line).substr(0, colon)), name))
            return std::string(trimmed(std::string_view(line).substr(colon + 1)));
    }
    return std::nullopt;
}
