#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the charge and pharmacy pages and of patient packages. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_2000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_2001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_2002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_2003(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_3000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_3001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_3002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4006(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4007_code(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4008(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_4009(const Text& /*reply*/) {}
