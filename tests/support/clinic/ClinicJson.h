#pragma once

#include <json/value.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The clinic's JSON habits: compact UTF-8 texts as the client writes them, and string members read the way the
// client reads them (a missing or non-string member reads as empty).

std::string CompactJson(const Json::Value& value);
// The document, when the text parses and its root is an object.
std::optional<Json::Value> ParseJsonObject(std::string_view text);
std::string TextMember(const Json::Value& object, const char* key);
// The compact texts of the objects, joined by `separator` (the form of every list reply).
std::string JoinRows(const std::vector<Json::Value>& rows, std::string_view separator);
// Whether `text` holds `part`, Latin letters matched regardless of case, as the server searches: "hq" finds the
// pinyin initials "HQ".
bool ContainsAnyCase(std::string_view text, std::string_view part);
