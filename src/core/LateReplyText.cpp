/*
 * Words the notices about storing requests whose result was unknown. Each function looks up the
 * request type with FindStoringRequest and builds its sentence from that entry's action and list
 * names, so a type not found there gives no text. Nothing is sent or refreshed here.
 */
#include "core/LateReplyText.h"

#include "core/ServerReply.h"
#include "core/StoringRequests.h"

#include <string>

std::optional<Text> LateReplyText(const ServerReply& reply, bool done)
{
    // The order matters: a reply may come without a request, and the flag can be read only once
    // there is one.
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
    // "已刷新" states that the list is refreshed, so a caller passing `done` has to see to that
    // itself.
    return Text::FromUtf8(done ? what + "，诊所已经办理，" + std::string(request->list) + "已刷新。"
                               : what + "，诊所没有办理，可以重新" + action + "。");
}

std::optional<Text> InDoubtText(std::string_view type)
{
    const StoringRequest* request = FindStoringRequest(type);
    if (request == nullptr) {
        return std::nullopt;
    }
    const std::string action(request->action);
    return Text::FromUtf8("先前结果未知的" + action + "，" + std::string(request->notYet)
                          + "；诊所可能仍会办理，请先核对" + std::string(request->list) + "再决定是否重新" + action
                          + "。");
}

std::optional<Text> RepeatQuestion(std::string_view type)
{
    const StoringRequest* request = FindStoringRequest(type);
    if (request == nullptr) {
        return std::nullopt;
    }
    const std::string action(request->action);
    // The line breaks set the warning, the advice and the question apart.
    return Text::FromUtf8("先前的" + action + "结果未知，诊所可能已经办理，或仍会办理。\n现在再" + action
                          + "，可能办理两次。请先核对" + std::string(request->list) + "。\n确定要再" + action + "吗？");
}
