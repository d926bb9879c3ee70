#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the management page. Each handler is filled in by the work on its page.

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8000(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8001(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8002(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8004(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8005(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8006(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8008(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8009(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8010(const Text& /*reply*/) {}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_8011(const Text& /*reply*/) {}
