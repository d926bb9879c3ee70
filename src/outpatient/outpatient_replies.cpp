#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the outpatient page. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1003(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1004(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1006(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1008(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1010(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1012(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1013(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1014(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1015(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1016(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1017(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1018(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_1019(const Text& /*reply*/) {}
