#include "admin/LateReplyNotice.h"

#include "common/Text.h"
#include "common/exui/Notification.h"
#include "shell/api/PressGuard.h"

namespace {

// Long enough to be read once the person looks up from the editor.
constexpr int32_t kNoticeMs = 4000;

} // namespace

void ShowLateReplyNotice(ExuiControl& over, const ServerReply& reply, bool done)
{
    if (const std::optional<Text> text = PressGuard::LateNotice(reply, done)) {
        Notification::PopUp(over, Text(), *text, Text("确定&&取消"), 1, kNoticeMs);
    }
}
