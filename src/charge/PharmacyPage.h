#pragma once

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GroupBoxEx.h"
#include "shell/api/Page.h"

// Page 3: the dispensing queue and the chosen prescription's details.
class PharmacyPage : public Page
{
public:
    explicit PharmacyPage(PageHost& host);
    ~PharmacyPage() override;

    void Build() override;
    void Enter() override;

    Bound<GroupBoxEx> pharmacyWorkArea{this, "分组框EX_药房_中间_操作区域"};
    Bound<AdvancedGridEx> pharmacyQueueGrid{this, "高级表格Ex_药房_待发药表"};
    Bound<AdvancedGridEx> pharmacyDetailGrid{this, "高级表格EX_药房_发药明细表"};
};
