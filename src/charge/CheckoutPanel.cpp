#include "charge/CheckoutPanel.h"

#include "common/exui/Notification.h"

void CheckoutPanel::ShowNotice(const Text& text)
{
    // One reason at a time: a refusal replaces the one before it rather than piling on it.
    CloseNotices();
    Notification::PopUp(Text("收费操作"), text, Text("确定&&取消"), 1, amountsGroup, 2000);
}

void CheckoutPanel::Close()
{
    checkoutPopup.SetVisual(false);
    checkoutFilter.SetVisual(false);
    CloseNotices();
}

void CheckoutPanel::CloseNotices()
{
    for (const Notification::Shown& shown : Notification::Open()) {
        if (shown.anchorName == amountsGroup.LayoutName()) {
            Notification::Close(shown.handle);
        }
    }
}
