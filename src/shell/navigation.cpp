#include "common/exui/ExuiOperations.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "core/AppGlobals.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <vector>

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFF606060u;

struct NavItem
{
    const char* caption;
    int32_t width;
};

// Item widths are character cells of a measuring caption times the cell width, whatever the item's own
// caption: five cells of 17 pixels, 16 on the outpatient bar, seven for the longer fee kinds.
constexpr int32_t kCell = 17 * 5;
constexpr int32_t kOutpatientCell = 16 * 5;
constexpr int32_t kWideCell = 17 * 7;

// The selection handler switches pages by item index, so each bar's order is its tab panel's page order.
void fillBar(ToolBarEx& bar, const ByteBuffer& font, uint32_t colour, const std::vector<NavItem>& items)
{
    SetAttribute_ToolBarEx(bar, ToolBarEx::kFont, font);
    for (size_t i = 0; i < items.size(); ++i) {
        InsertButton_ToolBarEx(bar, static_cast<int32_t>(i), Text(items[i].caption), colour, items[i].width);
    }
    SetButtonSelected_ToolBarEx(bar, 0, 1);
}

} // namespace

void rg_ExuiQiDongChuangKou::BuildMainUi()
{
    fillBar(mainNavBar,
            fontYaHei18,
            kBlack,
            {{"首  页", kCell},
             {"门  诊", kCell},
             {"收  费", kCell},
             {"药  房", kCell},
             {"患  者", kCell},
             {"统  计", kCell},
             {"库  存", kCell},
             {"采  购", kCell},
             {"管  理", kCell}});

    fillBar(outpatientSubNavBar,
            fontYaHei16,
            kGrey,
            {{"历史病历", kOutpatientCell},
             {"Vantiro智脑", kOutpatientCell},
             {"网诊会话", kOutpatientCell},
             {"影像资料", kOutpatientCell}});
    fillBar(patientsSubNavBar, fontYaHei16, kGrey, {{"患者档案", kCell}, {"会员管理", kCell}});
    fillBar(patientDetailNavBar, fontYaHei16, kGrey, {{"基本信息", kCell}, {"病历记录", kCell}, {"会员套餐", kCell}});
    fillBar(inventorySubNavBar, fontYaHei16, kGrey, {{"仓库库存", kCell}, {"采购入库", kCell}});

    buildManagementTree();

    fillBar(clinicAdminNavBar, fontYaHei16, kGrey, {{"诊所设置", kCell}, {"科室设置", kCell}, {"员工设置", kCell}});
    fillBar(feeKindNavBar,
            fontYaHei16,
            kGrey,
            {{"挂号费", kCell}, {"治疗理疗", kWideCell}, {"其他费用", kWideCell}, {"办卡套餐", kWideCell}});
    fillBar(documentsNavBar, fontYaHei16, kGrey, {{"医疗文书", kCell}});
    fillBar(templateKindNavBar, fontYaHei16, kGrey, {{"病历表", kCell}, {"处方笺", kCell}, {"消费单", kCell}});

    buildTemplateFieldGrid();

    // feeKindPages keeps the page its layout gives it.
    for (TabPanelEx* panel : {&pageContainer,
                              &patientsSubPages,
                              &inventorySubPages,
                              &patientDetailPages,
                              &managementPages,
                              &clinicAdminPages,
                              &outpatientSubPages}) {
        SetAttribute_TabPanelEx(*panel, TabPanelEx::kCurrentPage, 0);
    }

    setPageStartState();
    buildListTemplates();
}

void rg_ExuiQiDongChuangKou::buildManagementTree()
{
    // Item i shows page i of managementPages.
    static const char* const kCaptions[] = {
        "诊 所 管 理",
        "诊 疗 项 目",
        "患 者 设 置",
        "收 费 设 置",
        "库 存 设 置",
        "打 印 设 置",
        "其 他 设 置",
    };
    constexpr int32_t kItemHeight = 70;
    SetAttribute_TreeListEx(managementTree, TreeListEx::kAttributeFont, fontYaHei18);
    int32_t index = 0;
    for (const char* caption : kCaptions) {
        // Width 0: each item spans the tree.
        InsertItem_TreeListEx(managementTree, index++, Text(caption), kGrey, 0, kItemHeight);
    }
    SetAttribute_TreeListEx(managementTree, TreeListEx::kAttributeCurrentItem, 0);
}
