#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of WeChat binding and log-in. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_wx_1003(const Text& /*reply*/) {}
