#include "common/JsonObject.h"

#include <json/reader.h>
#include <json/writer.h>
#include <memory>

namespace {

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

} // namespace

JsonObject::JsonObject()
    : m_root(Json::objectValue)
{}

bool JsonObject::Parse(std::string_view utf8)
{
    m_root = Json::Value(Json::objectValue);
    // Building a reader costs more than parsing a typical reply; one per thread, as a reader is not shared.
    thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value parsed;
    std::string errors;
    const bool ok = reader->parse(utf8.data(), utf8.data() + utf8.size(), &parsed, &errors);
    if (parsed.isObject() || parsed.isArray()) {
        m_root = std::move(parsed);
    }
    return ok && (m_root.isObject() || m_root.isArray());
}

Text JsonObject::GetString(std::string_view key) const
{
    if (!m_root.isObject()) {
        return {};
    }
    const Json::Value* member = m_root.find(key.data(), key.data() + key.size());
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
    if (member->isIntegral()) {
        return Text::FromUtf8(member->isUInt64() ? std::to_string(member->asUInt64())
                                                 : std::to_string(member->asInt64()));
    }
    if (member->isObject() || member->isArray()) {
        return Text::FromUtf8(compact(*member));
    }
    // A real number: its shortest text as the writer gives it.
    return Text::FromUtf8(compact(*member));
}

bool JsonObject::Has(std::string_view key) const
{
    return m_root.isObject() && m_root.find(key.data(), key.data() + key.size()) != nullptr;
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

std::string JsonObject::ToUtf8() const
{
    return compact(m_root);
}
