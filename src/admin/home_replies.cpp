#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the home page. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_100(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_101(const Text& /*reply*/) {}
