#include "common/JsonObject.h"

#include "common/JsonReader.h"

#include <charconv>
#include <cmath>
#include <json/writer.h>
#include <memory>

namespace {

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    // A comment the reader kept from the text it parsed is not part of the document: written before the root
    // on the same line, it would turn the whole text into a comment.
    builder["commentStyle"] = "None";
    return Json::writeString(builder, value);
}

// A real number as the shortest decimal text that reads back as the same number: 1.0 is "1", 0.1 is "0.1"
// (not the writer's seventeen digits). Plain notation from 1e-7 to 1e21, as JavaScript writes numbers.
std::string realText(double value)
{
    if (!std::isfinite(value)) {
        return compact(Json::Value(value));
    }
    if (value == 0.0) {
        return "0";
    }
    char buffer[512];
    const double magnitude = std::fabs(value);
    const auto format = magnitude >= 1e-7 && magnitude < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}

// The member named by the key: of an object by its name, of an array by its decimal index.
const Json::Value* findMember(const Json::Value& root, std::string_view key)
{
    if (root.isObject()) {
        return root.find(key.data(), key.data() + key.size());
    }
    if (!root.isArray() || key.empty() || key.size() > 9) {
        return nullptr;
    }
    Json::ArrayIndex index = 0;
    const auto result = std::from_chars(key.data(), key.data() + key.size(), index);
    if (result.ec != std::errc() || result.ptr != key.data() + key.size() || index >= root.size()
        || (key.size() > 1 && key.front() == '0')) {
        return nullptr;
    }
    return &root[index];
}

} // namespace

JsonObject::JsonObject()
    : m_root(Json::objectValue)
{}

bool JsonObject::Parse(std::string_view utf8)
{
    m_root = Json::Value(Json::objectValue);
    Json::Value parsed;
    const bool ok = JsonReader::Read(utf8, parsed) == JsonReader::Outcome::Read;
    // A root that is neither an object nor an array (a number, a string) leaves the object empty.
    const bool container = parsed.isObject() || parsed.isArray();
    if (container) {
        m_root = std::move(parsed);
    }
    return ok && container;
}

Text JsonObject::GetString(std::string_view key) const
{
    const Json::Value* member = findMember(m_root, key);
    if (!member || member->isNull()) {
        return {};
    }
    if (member->isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        member->getString(&begin, &end);
        return Text::FromUtf8(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    if (member->isBool()) {
        return member->asBool() ? Text("true") : Text("false");
    }
    if (member->isInt64()) {
        return Text::FromUtf8(std::to_string(member->asInt64()));
    }
    if (member->isUInt64()) {
        return Text::FromUtf8(std::to_string(member->asUInt64()));
    }
    if (member->isDouble()) {
        return Text::FromUtf8(realText(member->asDouble()));
    }
    return Text::FromUtf8(compact(*member));
}

bool JsonObject::Has(std::string_view key) const
{
    return findMember(m_root, key) != nullptr;
}

void JsonObject::SetString(std::string_view key, const Text& value)
{
    if (!m_root.isObject()) {
        m_root = Json::Value(Json::objectValue);
    }
    m_root[std::string(key)] = value.ToUtf8();
}

void JsonObject::SetValue(std::string_view key, const JsonObject& value)
{
    if (!m_root.isObject()) {
        m_root = Json::Value(Json::objectValue);
    }
    m_root[std::string(key)] = value.m_root;
}

void JsonObject::SetNull(std::string_view key)
{
    if (!m_root.isObject()) {
        m_root = Json::Value(Json::objectValue);
    }
    m_root[std::string(key)] = Json::Value(Json::nullValue);
}

std::string JsonObject::ToUtf8() const
{
    return compact(m_root);
}
