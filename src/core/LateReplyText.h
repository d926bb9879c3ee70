#pragma once

#include "common/Text.h"

#include <cstdint>
#include <optional>
#include <string_view>

class ServerReply;

// How long a notice of what the clinic did late stays on the screen, wherever the desk shows it.
constexpr int32_t kLateReplyNoticeMs = 4000;

// What the clinic did with a storing request whose result the person was told is unknown, when its reply comes after
// all: "先前结果未知的新增科室，诊所已经办理，科室列表已刷新。" (`done`) or
// "先前结果未知的新增科室，诊所没有办理，可以重新新增科室。". None for any other reply: one in time, or one that
// answers no request of this desk, has nothing to tell late.
std::optional<Text> LateReplyText(const ServerReply& reply, bool done);
// The same words for a storing request of `type` whose result was told unknown, when the desk learns what became of
// it otherwise (a list that shows it done); none for a type that stores nothing.
std::optional<Text> LateResultText(std::string_view type, bool done);
// What the desk says when the list asked again after an unknown result does not show the request done: only that it
// is not done yet, since the clinic may still hold the request or receive it. "先前结果未知的入库，入库单列表中还没有
// 这张入库单；诊所可能仍会办理，请先核对入库单列表再决定是否重新入库。" None for a type that stores nothing.
std::optional<Text> InDoubtText(std::string_view type);
// What a press asks before it sends again a request whose earlier result is still in doubt.
std::optional<Text> RepeatQuestion(std::string_view type);
