#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the patients page. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4003(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4004(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4005(const Text& /*reply*/) {}
