// Steps of the window's life that belong to the working files, the user-interface builder and the pages'
// own builders. Each stays empty here until its own file takes it over.
#include "shell/rg_ExuiQiDongChuangKou.h"

void rg_ExuiQiDongChuangKou::LayoutOutpatientPage() {}

void rg_ExuiQiDongChuangKou::FillPatientsPage() {}

void rg_ExuiQiDongChuangKou::FillInventoryPage() {}

void rg_ExuiQiDongChuangKou::LayoutPurchasingPage() {}

void rg_ExuiQiDongChuangKou::FillManagementPage() {}
