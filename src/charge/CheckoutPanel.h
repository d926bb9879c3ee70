#pragma once

#include "common/Text.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "shell/api/Page.h"

// The checkout pop-up of the charge page: payment methods, discount, package choice and the three amounts.
class CheckoutPanel : public ControlSet
{
public:
    // Tells the cashier, over the amounts, why the checkout cannot go on.
    void ShowNotice(const Text& text);
    // Hides the pop-up and its cover; a refusal told in it goes with it, and never shows on the next visit's.
    void Close();
    // Closes the refusals told over the amounts.
    void CloseNotices();

    Bound<FilterPanelEx> checkoutFilter{this, "滤镜EX_收费"};
    Bound<GroupBoxEx> checkoutPopup{this, "信息框_收费_弹窗_收费"};
    Bound<PictureBoxEx> closePicture{this, "图片框EX_收费_关闭收费窗口"};
    Bound<LabelEx> checkoutAmountLabel{this, "标签EX_76"};
    Bound<LabelEx> arrearsLine{this, "标签EX_89"};
    Bound<GroupBoxEx> paymentMethodArea{this, "分组框EX_24"};
    Bound<ButtonEx> paymentMethodButton{this, "按钮EX_收费_提示方式"};
    Bound<ComboBoxEx> discountCombo{this, "组合框EX_收费_折扣"};
    Bound<LabelEx> discountAmountLabel{this, "标签Ex_收费_优惠金额"};
    Bound<GroupBoxEx> discountStrike{this, "分组框Ex_收费_划价横线"};
    Bound<ComboBoxEx> packageCombo{this, "组合框EX_收费_选择套餐"};
    Bound<EditBoxEx> deductionAccountEdit{this, "编辑框EX_收费_扣费账号"};
    Bound<GroupBoxEx> amountsGroup{this, "分组框EX_26"};
    Bound<LabelEx> receivableCaption{this, "标签EX_75"};
    Bound<LabelEx> receivedCaption{this, "标签EX_80"};
    Bound<LabelEx> changeCaption{this, "标签EX_81"};
    Bound<EditBoxEx> receivableEdit{this, "编辑框EX_收费_应收金额"};
    Bound<EditBoxEx> receivedEdit{this, "编辑框EX_收费_实收金额"};
    Bound<EditBoxEx> changeEdit{this, "编辑框EX_收费_找回金额"};
    Bound<ButtonEx> settleButton{this, "按钮EX_收费_完成收费"};
};
