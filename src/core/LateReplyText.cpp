#include "core/LateReplyText.h"

#include "core/ServerReply.h"
#include "core/StoringRequests.h"

#include <string>

std::optional<Text> LateReplyText(const ServerReply& reply, bool done)
{
    if (!reply.request || !reply.request->resultUnknown) {
        return std::nullopt;
    }
    return LateResultText(reply.request->type, done);
}

std::optional<Text> LateResultText(std::string_view type, bool done)
{
    const StoringRequest* request = FindStoringRequest(type);
    if (request == nullptr) {
        return std::nullopt;
    }
    const std::string action(request->action);
    const std::string what = "先前结果未知的" + action;
    return Text::FromUtf8(done ? what + "，诊所已经办理，" + std::string(request->list) + "已刷新。"
                               : what + "，诊所没有办理，可以重新" + action + "。");
}
