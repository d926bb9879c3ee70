#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the inventory and purchasing pages. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6003(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6004(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6005(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6006(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6007(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6008(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_6009(const Text& /*reply*/) {}
