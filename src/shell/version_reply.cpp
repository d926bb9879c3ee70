#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "shell/VersionReply.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

// The version reply: an up-to-date client shows its name and version and asks for the log-in QR code; any
// other version starts the update.

void rg_ExuiQiDongChuangKou::OnReply_version(const Text& reply)
{
    const VersionReply parsed = ParseVersionReply(reply);
    if (parsed.version != clientVersion) {
        BeginUpdate(parsed.version, parsed.link);
        return;
    }
    SetAttribute_LabelEx(productNameLabel, LabelEx::kText, ExuiValue(parsed.name));
    SetAttribute_LabelEx(clientVersionLabel, LabelEx::kText, ExuiValue(parsed.version));
    if (GetAttribute_PictureBoxEx(loginQrPicture, PictureBoxEx::kImage).ToBin().IsEmpty()) {
        Request_outpatient_wx_1002();
    }
}
