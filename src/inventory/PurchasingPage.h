#pragma once

#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

// Page 7: the goods search bar of purchasing; there are no goods to find yet.
class PurchasingPage : public Page
{
public:
    explicit PurchasingPage(PageHost& host);
    ~PurchasingPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void Layout(bool current) override;
    void Enter() override;

    // The search bar across the top, its box in the middle half of the screen.
    void LayoutPurchasingPage();

    Bound<GroupBoxEx> purchasingTopBar{this, "分组框EX_采购_顶部导航区"};
    Bound<EditBoxEx> goodsSearchEdit{this, "编辑框EX_采购_搜索商品"};
    Bound<ComboBoxEx> goodsCategoryCombo{this, "组合框EX_采购_搜索分类"};
    Bound<ButtonEx> goodsSearchButton{this, "按钮EX_采购_搜索"};

private:
    int32_t onSearch(const ControlEventArgs& args);
};
