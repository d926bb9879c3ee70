#include "designer/rg_BaoBiaoSheJiQiChuangKou.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

void rg_ExuiQiDongChuangKou::OpenReportDesigner(std::vector<std::pair<Text, Text>> fields)
{
    if (!reportDesigner) {
        reportDesigner = std::make_unique<rg_BaoBiaoSheJiQiChuangKou>();
    }
    reportDesigner->Open(std::move(fields));
}
