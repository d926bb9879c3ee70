#include "admin/ManagementPage.h"

#include "common/Text.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "shell/api/PageTemplates.h"

using namespace PageTemplates;

ManagementPage::ManagementPage(PageHost& host)
    : Page(host, 8)
{}

ManagementPage::~ManagementPage() = default;

void ManagementPage::Build()
{
    buildManagementTree();
    FillBar(clinicAdminNavBar, fontYaHei16, kGrey, {{"诊所设置", kCell}, {"科室设置", kCell}, {"员工设置", kCell}});
    FillBar(feeKindNavBar,
            fontYaHei16,
            kGrey,
            {{"挂号费", kCell}, {"治疗理疗", kWideCell}, {"其他费用", kWideCell}, {"办卡套餐", kWideCell}});
    FillBar(documentsNavBar, fontYaHei16, kGrey, {{"医疗文书", kCell}});
    FillBar(templateKindNavBar, fontYaHei16, kGrey, {{"病历表", kCell}, {"处方笺", kCell}, {"消费单", kCell}});
    buildTemplateFieldGrid();
    // feeKindPages keeps the page its layout gives it.
    managementPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    clinicAdminPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    ApplyStyles({{&templateFieldGrid, kAsLaidOut, 1}});
    managementTree.SetAttribute(TreeListEx::kAttributeDisplayStyle, 1);
}

void ManagementPage::buildManagementTree()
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
    managementTree.SetAttribute(TreeListEx::kAttributeFont, fontYaHei18);
    int32_t index = 0;
    for (const char* caption : kCaptions) {
        // Width 0: each item spans the tree.
        InsertItem_TreeListEx(managementTree, index++, Text(caption), kGrey, 0, kItemHeight);
    }
    managementTree.SetAttribute(TreeListEx::kAttributeCurrentItem, 0);
}

void ManagementPage::buildTemplateFieldGrid()
{
    // Built once, without clearing: the field rows of the chosen print template follow the header row.
    AdvancedGridEx& grid = templateFieldGrid;
    constexpr int32_t kHeaderHeight = 40;
    grid.LockUpdate();
    grid.InsertColumn(-1, 3, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Select(grid, 0, 0, 12, 5, 30, 30, ByteBuffer(), kCentre);
    grid.SetColumnAttribute(0, 39);
    ControlInsertElement(grid, 1, -1, 1);
    ControlSetElementAttribute_Text(grid, 1, 0, 5, 5, 150, 30, fontYaHei16, kLeftMiddle);
    grid.SetColumnAttribute(1, 150);
    ControlInsertElement(grid, 2, -1, 1);
    ControlSetElementAttribute_Text(grid, 2, 0, 5, 5, 180, 30, fontYaHei16, kLeftMiddle);
    grid.SetColumnAttribute(2, 180);
    const int32_t header = grid.InsertItem(-1, 1, 0, kHeaderHeight);
    ControlSetElementData_Select(grid, kCellElement, header, 0, 0, 0, 0, Text(), kHeaderColour);
    ControlSetElementData_Text(grid, kCellElement, header, 1, 0, 0, 0, 0, Text("字段名称"), kHeaderColour);
    ControlSetElementData_Text(grid, kCellElement, header, 2, 0, 0, 0, 0, Text("字段参数"), kHeaderColour);
    grid.UnlockUpdate();
}
