#include "shell/rg_ExuiQiDongChuangKou.h"

// Stands in until the notice panels are built: keeps what the panel would show.
void rg_ExuiQiDongChuangKou::ShowNotice(const Text& text, int32_t mode)
{
    noticeText = text;
    noticeMode = mode;
}
