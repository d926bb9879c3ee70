#pragma once

#include "common/ai/ChatAnswer.h"

#include <cstddef>
#include <string>

// An answer of the AI chat service that comes whole, as one JSON object, as a service that ignores "stream"
// sends it: its body, and how much content the largest body the client reads holds.
namespace ChatAnswers {

inline const std::string kWholeHead = R"({"choices":[{"index":0,"message":{"role":"assistant","content":")";
inline const std::string kWholeTail = R"("},"finish_reason":"stop"}]})";

// `content` must need no escaping in JSON.
inline std::string WholeAnswer(const std::string& content)
{
    return kWholeHead + content + kWholeTail;
}

inline size_t LargestWholeContent()
{
    return kMaxWholeAnswerBytes - kWholeHead.size() - kWholeTail.size();
}

} // namespace ChatAnswers
