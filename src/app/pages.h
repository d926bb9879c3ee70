#pragma once

class rg_ExuiQiDongChuangKou;

// Hands every page to `window`, in page order.
void InstallPages(rg_ExuiQiDongChuangKou& window);
// Makes every main window created from now on (the program's, and a copy of it) get its pages.
void UsePagesInEveryWindow();
