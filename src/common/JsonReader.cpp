#include "common/JsonReader.h"

#include <array>
#include <cstring>
#include <exception>
#include <json/reader.h>
#include <limits>
#include <memory>

namespace {

// Building a reader costs more than parsing a typical reply: one per thread and kind, as a reader is not shared.
Json::CharReader& readerFor(bool strict)
{
    thread_local const std::unique_ptr<Json::CharReader> lenient = [] {
        Json::CharReaderBuilder builder;
        // The depth is checked before the parser runs; the parser's own limit stays above it as a second guard.
        builder["stackLimit"] = 1000;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    thread_local const std::unique_ptr<Json::CharReader> strictReader = [] {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        builder["stackLimit"] = 1000;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    return strict ? *strictReader : *lenient;
}

} // namespace

int JsonReader::NestingDepth(std::string_view utf8, int stopAbove)
{
    constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();
    return Measure(utf8, {stopAbove, kUnbounded, kUnbounded}).depth;
}

JsonReader::Extent JsonReader::Measure(std::string_view utf8, const Extent& stopAbove)
{
    // What each byte outside strings is to the count; most (spaces, digits, letters, colons) are nothing, and
    // are passed over with one look.
    enum : unsigned char
    {
        kNothing,
        kQuote,
        kOpen,
        kComma,
        kClose,
    };
    static constexpr auto kRoles = [] {
        std::array<unsigned char, 256> roles{};
        roles['"'] = kQuote;
        roles['['] = roles['{'] = kOpen;
        roles[','] = kComma;
        roles[']'] = roles['}'] = kClose;
        return roles;
    }();
    Extent seen;
    int depth = 0;
    const char* const end = utf8.data() + utf8.size();
    const char* at = utf8.data();
    while (at < end) {
        const unsigned char role = kRoles[static_cast<unsigned char>(*at++)];
        if (role == kNothing) {
            continue;
        }
        if (role == kQuote) {
            // A string's bytes are taken at once, up to its closing quote: the first quote after an even run of
            // backslashes (or the end of an unclosed one).
            const char* close = at;
            while ((close = static_cast<const char*>(std::memchr(close, '"', static_cast<size_t>(end - close))))) {
                const char* escapes = close;
                while (escapes > at && escapes[-1] == '\\') {
                    --escapes;
                }
                if ((close - escapes) % 2 == 0) {
                    break;
                }
                ++close;
            }
            const char* const after = close ? close + 1 : end;
            const int64_t bytes = after - at;
            if (bytes > stopAbove.stringBytes - seen.stringBytes) {
                seen.stringBytes = stopAbove.stringBytes + 1;
                return seen;
            }
            seen.stringBytes += bytes;
            at = after;
        } else if (role == kClose) {
            depth -= depth > 0 ? 1 : 0;
        } else {
            if (++seen.values > stopAbove.values) {
                return seen;
            }
            if (role == kOpen && ++depth > seen.depth) {
                seen.depth = depth;
                if (seen.depth > stopAbove.depth) {
                    return seen;
                }
            }
        }
    }
    return seen;
}

JsonReader::Outcome JsonReader::Read(std::string_view utf8, Json::Value& root, const Options& options)
{
    root = Json::Value();
    // A comment may hold brackets, which the count takes as nesting: such a text is refused a little early,
    // never parsed deeper than the limit.
    if (NestingDepth(utf8, options.maxDepth) > options.maxDepth) {
        return Outcome::TooDeep;
    }
    Json::Value parsed;
    try {
        if (!readerFor(options.strict).parse(utf8.data(), utf8.data() + utf8.size(), &parsed, nullptr)) {
            root = std::move(parsed);
            return Outcome::NotJson;
        }
    } catch (const std::exception&) {
        return Outcome::NotJson;
    }
    root = std::move(parsed);
    return Outcome::Read;
}
