/*
 * Reads a chat answer that arrives as one JSON object instead of a stream. The content type
 * decides whether a body is such an answer; the parser then takes the text and role from the first
 * choice's message, and gives nothing if the body has no usable content.
 */
#include "common/ai/ChatAnswer.h"

#include <cctype>
#include <json/json.h>
#include <memory>
#include <string>

namespace {

// The pointer refers into `answer` and is valid only as long as that is. Each level's type is
// checked before it is indexed, since jsoncpp throws on a wrong type and the callers' lookups
// stand outside the try block.
const Json::Value* messageMember(const Json::Value& answer, const char* name)
{
    if (!answer.isObject()) {
        return nullptr;
    }
    const Json::Value& choices = answer["choices"];
    if (!choices.isArray() || choices.empty() || !choices[0].isObject()) {
        return nullptr;
    }
    const Json::Value& message = choices[0]["message"];
    if (!message.isObject() || !message.isMember(name)) {
        return nullptr;
    }
    return &message[name];
}

} // namespace

std::optional<ChatWholeAnswer> ParseChatWholeAnswer(std::string_view body)
{
    if (body.size() > kMaxWholeAnswerBytes) {
        return std::nullopt;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // An answer is a few levels deep; a body nested far deeper is not one.
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value answer;
    // jsoncpp reports nesting beyond stackLimit by throwing, not by returning false.
    try {
        if (!reader->parse(body.data(), body.data() + body.size(), &answer, nullptr)) {
            return std::nullopt;
        }
    } catch (const Json::Exception&) {
        return std::nullopt;
    }
    const Json::Value* content = messageMember(answer, "content");
    if (content == nullptr || !content->isString()) {
        return std::nullopt;
    }
    ChatWholeAnswer whole;
    // Reasoning goes first, without a separator, in the order a streamed reply has. It and the
    // role are optional; an empty content string still counts as an answer.
    const Json::Value* reasoning = messageMember(answer, "reasoning_content");
    if (reasoning != nullptr && reasoning->isString()) {
        whole.content = Text::FromUtf8(reasoning->asString());
    }
    whole.content += Text::FromUtf8(content->asString());
    const Json::Value* role = messageMember(answer, "role");
    if (role != nullptr && role->isString()) {
        whole.role = Text::FromUtf8(role->asString());
    }
    return whole;
}

bool IsWholeAnswerContentType(std::string_view contentType)
{
    std::string type;
    // Parameters are cut off: "Application/JSON; charset=utf-8" matches.
    for (const char c : contentType.substr(0, contentType.find(';'))) {
        if (c != ' ' && c != '\t') {
            type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return type == "application/json";
}
