#pragma once

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/RadioBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

// Page 6: the drug catalogue with its new-drug form, the stock-in receipts and the stock-in form.
class InventoryPage : public Page
{
public:
    explicit InventoryPage(PageHost& host);
    ~InventoryPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void Build() override;
    void Layout(bool current) override;

    Bound<ToolBarEx> inventorySubNavBar{this, "工具条EX_库存_总导航"};
    Bound<TabPanelEx> inventorySubPages{this, "选择夹EX_库存_总页面"};
    Bound<AdvancedGridEx> drugCatalogueGrid{this, "高级表格EX_库存_药品管理表"};
    Bound<PictureBoxEx> drugListLoadingPicture{this, "图片框EX_库存_药品_等待加载"};
    Bound<AdvancedGridEx> receiptListGrid{this, "高级表格EX_库存_入库记录表"};
    Bound<PictureBoxEx> receiptListLoadingPicture{this, "图片框EX_库存_入库记录_等待加载"};
    Bound<AdvancedGridEx> stockInGrid{this, "高级表格EX_库存_入库_入库表单"};
    Bound<AdvancedGridEx> stockInSearchGrid{this, "高级表格EX_库存_入库_搜索入库药品表"};
    // The new-drug form and its pricing method.
    Bound<GroupBoxEx> newStockItemPanel{this, "分组框EX_13"};
    Bound<RadioBoxEx> fixedPriceRadio{this, "单选框EX_固定售价"};
    Bound<RadioBoxEx> markupPriceRadio{this, "单选框EX_进价加成"};
    Bound<EditBoxEx> pricingValueBox{this, "编辑框EX_库存_新增药品_零售价格"};

private:
    int32_t onMarkupPriceChecked(const ControlEventArgs& args);
    int32_t onFixedPriceChecked(const ControlEventArgs& args);
    void placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list);
};
