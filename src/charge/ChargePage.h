#pragma once

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "shell/api/Page.h"

// Page 2: the charge queue, the chosen visit's fees and the checkout panel's payment methods.
class ChargePage : public Page
{
public:
    explicit ChargePage(PageHost& host);
    ~ChargePage() override;

    void Build() override;
    void Enter() override;

    Bound<GroupBoxEx> chargeWorkArea{this, "分组框EX_收费_中间_操作区域"};
    Bound<AdvancedGridEx> chargeQueueGrid{this, "高级表格Ex_收费_待收费表"};
    Bound<AdvancedGridEx> chargeDetailGrid{this, "高级表格EX_收费_收费明细"};
    Bound<ScrollLayoutBoxEx> checkoutScrollBox{this, "滚动布局框EX_收费_收费方式框架"};
    Bound<AdvancedGridEx> checkoutGrid{this, "高级表格EX_收费_收费方式"};
};
