#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of sign-up and log-in. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_logon(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_register(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_register_code(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_logon_code(const Text& /*reply*/) {}
