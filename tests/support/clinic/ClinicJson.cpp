/*
 * Turns JSON values into the texts the clinic sends and reads them back without throwing on the
 * wrong kind of member.
 */
#include "support/clinic/ClinicJson.h"

#include <algorithm>
#include <json/reader.h>
#include <json/writer.h>
#include <memory>

std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::optional<Json::Value> ParseJsonObject(std::string_view text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        return std::nullopt;
    }
    return root;
}

std::string TextMember(const Json::Value& object, const char* key)
{
    // JsonCpp rejects a look-up by name on an array or a number, so other kinds are turned away
    // first.
    if (!object.isObject()) {
        return {};
    }
    const Json::Value& member = object[key];
    return member.isString() ? member.asString() : std::string();
}

std::string JoinRows(const std::vector<Json::Value>& rows, std::string_view separator)
{
    std::string joined;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += CompactJson(rows[i]);
    }
    return joined;
}

bool ContainsAnyCase(std::string_view text, std::string_view part)
{
    // Only A to Z change; the bytes of Chinese characters in UTF-8 must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto found = std::search(
        text.begin(), text.end(), part.begin(), part.end(), [&](char a, char b) { return lower(a) == lower(b); });
    // In an empty text the search for an empty part returns the end, which would otherwise read as
    // not found.
    return found != text.end() || part.empty();
}
