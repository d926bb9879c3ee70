#pragma once

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "shell/api/Page.h"

// Page 4: the patient files with their detail pages, and the record view.
class PatientsPage : public Page
{
public:
    explicit PatientsPage(PageHost& host);
    ~PatientsPage() override;

    void Build() override;
    void Layout(bool current) override;

    Bound<ToolBarEx> patientsSubNavBar{this, "工具条EX_患者_管理区_导航"};
    Bound<TabPanelEx> patientsSubPages{this, "选择夹EX_患者_页面夹"};
    Bound<ToolBarEx> patientDetailNavBar{this, "工具条EX_患者_管理区_患者档案"};
    Bound<TabPanelEx> patientDetailPages{this, "选择夹EX_患者_患者档案管理夹"};
    Bound<EditBoxEx> visitDateQueryBox{this, "编辑框EX_患者_患者管理_查询就诊时间"};
    Bound<AdvancedGridEx> patientListGrid{this, "高级表格Ex_患者_患者档案表"};
    // The record view.
    Bound<ScrollLayoutBoxEx> recordDetailScrollBox{this, "滚动布局框EX_患者_病历详情"};
    Bound<AdvancedGridEx> recordViewGrid{this, "高级表格Ex_患者_病历详情_病历信息表"};
    Bound<AdvancedGridEx> recordViewItemGrid{this, "高级表格Ex_患者_病历详情_诊疗项目表"};
    Bound<AdvancedGridEx> recordViewHerbGrid{this, "高级表格Ex_患者_病历详情_中药处方"};
};
