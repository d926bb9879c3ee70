#include "shell/rg_ExuiQiDongChuangKou.h"

// The version reply: the update check. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_version(const Text& /*reply*/) {}
