/*
 * Words the notice for a late reply from the storing request's own action and list names.
 */
#include "patients/LateReplyNotice.h"

#include "core/StoringRequests.h"

#include <cassert>
#include <string>

Text LateReplyNotice(std::string_view type, bool done)
{
    const StoringRequest* request = FindStoringRequest(type);
    assert(request != nullptr && "a late reply answers one of the storing requests");
    // With asserts compiled out, an unknown type gives an empty text.
    if (request == nullptr) {
        return {};
    }
    const std::string action(request->action);
    if (!done) {
        return Text::FromUtf8("诊所没有办理先前结果未知的" + action + "。");
    }
    return Text::FromUtf8("诊所已办理先前结果未知的" + action + "，" + std::string(request->list) + "已更新。");
}
