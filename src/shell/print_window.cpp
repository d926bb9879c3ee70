#include "print/rg_BaoBiaoDaYinXianShiQiChuangKou.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

void rg_ExuiQiDongChuangKou::OpenPrintWindow()
{
    if (!printWindow) {
        printWindow = std::make_unique<rg_BaoBiaoDaYinXianShiQiChuangKou>();
    }
    printWindow->Open();
}
