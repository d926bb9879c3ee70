#pragma once

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "shell/api/Page.h"

// Page 8: the management tree and its setting pages (clinic, fee items, print templates ...).
class ManagementPage : public Page
{
public:
    explicit ManagementPage(PageHost& host);
    ~ManagementPage() override;

    void Build() override;

    Bound<TreeListEx> managementTree{this, "树形列表框EX_管理_总导航"};
    Bound<TabPanelEx> managementPages{this, "选择夹EX_管理_底层页面"};
    Bound<ToolBarEx> clinicAdminNavBar{this, "工具条EX_管理_诊所设置"};
    Bound<TabPanelEx> clinicAdminPages{this, "选择夹EX_管理_诊所设置"};
    Bound<ToolBarEx> feeKindNavBar{this, "工具条EX_管理_诊疗项目"};
    Bound<TabPanelEx> feeKindPages{this, "选择夹EX_管理_诊疗项目"};
    Bound<ToolBarEx> documentsNavBar{this, "工具条EX_管理_模版设置导航"};
    Bound<ToolBarEx> templateKindNavBar{this, "工具条EX_管理_模版设置_医疗文书导航"};
    Bound<AdvancedGridEx> templateFieldGrid{this, "高级表格Ex_管理_模版设置_医疗文书"};

private:
    void buildManagementTree();
    void buildTemplateFieldGrid();
};
