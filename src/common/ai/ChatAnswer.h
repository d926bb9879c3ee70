#pragma once

#include "common/Text.h"

#include <cstddef>
#include <optional>
#include <string_view>

// A chat-completions answer that came whole, as one JSON object, instead of as an event stream: a service may
// ignore the request's "stream". Its text is "/choices/0/message/reasoning_content" (when a non-empty string)
// followed by "/choices/0/message/content" (when a string), the same order in which a stream shows them.
struct ChatWholeAnswer
{
    Text role;
    Text content;
};

// None when the body is not such an object (not JSON, nested beyond reason, or without a message text).
std::optional<ChatWholeAnswer> ParseChatWholeAnswer(std::string_view body);

// Whether a response's Content-Type names a whole JSON answer rather than an event stream.
bool IsWholeAnswerContentType(std::string_view contentType);

// A whole answer longer than this is not one the assistant shows; its reading stops there.
constexpr size_t kMaxWholeAnswerBytes = 4 * 1024 * 1024;
