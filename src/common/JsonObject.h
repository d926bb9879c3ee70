#pragma once

#include "common/Text.h"

#include <json/value.h>
#include <string_view>

// One JSON document read and written by string members. Written compactly, members in ascending key order
// (compared as UTF-8 bytes), non-ASCII characters unescaped.
class JsonObject
{
public:
    JsonObject();

    // Parses UTF-8 text into an empty object; true only when the text parses and its root is an object
    // or an array. On failure the object keeps whatever the parser had read (nothing when the parser gave up
    // by throwing, or when the text nests deeper than JsonReader allows: no exception leaves Parse).
    bool Parse(std::string_view utf8);
    bool Parse(const Text& text) { return Parse(text.ToUtf8()); }
    bool Parse(const char* utf8) { return Parse(std::string_view(utf8 ? utf8 : "")); }

    // The member as text: a string unchanged, a number as its decimal text, true/false as "true"/"false",
    // an object or array as its compact JSON text, a missing or null member as the empty text. When the
    // root is an array, the key is an element's decimal index ("0", "1", ...).
    Text GetString(std::string_view key) const;
    bool Has(std::string_view key) const;
    // The number of members of the object, or of elements of the array.
    size_t Size() const { return m_root.size(); }

    // Sets a string member; a member set twice keeps the last value.
    void SetString(std::string_view key, const Text& value);
    // Sets a nested object.
    void SetValue(std::string_view key, const JsonObject& value);
    // Sets a member to JSON null.
    void SetNull(std::string_view key);

    // The compact UTF-8 JSON text.
    std::string ToUtf8() const;
    Text ToText() const { return Text::FromUtf8(ToUtf8()); }

    const Json::Value& Root() const { return m_root; }

private:
    Json::Value m_root;
};
