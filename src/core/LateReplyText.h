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
