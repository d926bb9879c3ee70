#include "core/LateReplyText.h"

#include "core/ServerReply.h"
#include "core/StoringRequests.h"

#include <string>

std::optional<Text> LateReplyText(const ServerReply& reply, bool done)
{
    if (!reply.request || !reply.request->resultUnknown) {
        return std::nullopt;
    }
    const StoringRequest* request = FindStoringRequest(reply.request->type);
    if (request == nullptr) {
        return std::nullopt;
    }
    const std::string what = "先前结果未知的" + std::string(request->action);
    return Text::FromUtf8(done ? what + "，诊所已经办理，" + std::string(request->list) + "已刷新。"
                               : what + "，诊所没有办理。");
}
