#include "admin/LateReplyNotice.h"

#include "common/Text.h"
#include "common/exui/Notification.h"
#include "core/ServerReply.h"
#include "core/StoringRequests.h"

#include <string>

namespace {

// Long enough to be read once the person looks up from the editor.
constexpr int32_t kNoticeMs = 4000;

} // namespace

void ShowLateReplyNotice(ExuiControl& over, const ServerReply& reply, bool done)
{
    if (!reply.request || !reply.request->resultUnknown) {
        return;
    }
    const StoringRequest* request = FindStoringRequest(reply.request->type);
    if (request == nullptr) {
        return;
    }
    const std::string what = "先前结果未知的" + std::string(request->action);
    const std::string text =
        done ? what + "，诊所已经办理，" + std::string(request->list) + "已刷新。" : what + "，诊所没有办理。";
    Notification::PopUp(over, Text(), Text::FromUtf8(text), Text("确定&&取消"), 1, kNoticeMs);
}
