// What the shell itself does for a few controls of the pages: the pricing method of the new-drug form, the
// scroll relay of the outpatient page's cover and the click on the outpatient body that closes its pop-ups.
#include "common/exui/ExuiOperations.h"
#include "core/LoginSession.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

void rg_ExuiQiDongChuangKou::RegisterShellActions()
{
    using Kind = ControlEventKind;

    // A fixed selling price is typed in; with a markup on the purchase price the form computes it.
    controlActions.Add(Kind::RadioBoxChecked, markupPriceRadio, [this](const ControlEventArgs& args) {
        if (args.values[0] == 1) {
            ControlSetDisabled(pricingValueBox, 1);
        }
        return 0;
    });
    controlActions.Add(Kind::RadioBoxChecked, fixedPriceRadio, [this](const ControlEventArgs& args) {
        if (args.values[0] == 1) {
            ControlSetDisabled(pricingValueBox, 0);
        }
        return 0;
    });

    // The cover takes the wheel itself; the form below it scrolls by the same amount.
    controlActions.Add(Kind::FilterPanelValue, scrollRelayPanel, [this](const ControlEventArgs& args) {
        ControlSendMessage(outpatientScrollBox, ScrollLayoutBoxEx::kMessageScroll, 0, -args.values[2], 0, 1);
        return 0;
    });

    // A click on the consultation form's own body closes its pick lists and pop-up panels, but only while a
    // visit is open on the outpatient page of a logged-in user.
    controlActions.Add(Kind::ScrollBoxOwnEvent, outpatientScrollBox, [this](const ControlEventArgs&) {
        if (static_cast<int32_t>(pageContainer.GetAttribute(TabPanelEx::kCurrentPage).ToInt()) != 1
            || LoginSession::loggedIn != 1 || ControlGetVisual(outpatientHintLabel) != 0) {
            return 0;
        }
        for (ExuiControl* panel : std::initializer_list<ExuiControl*>{&decoctionChoicePanel,
                                                                      &herbPickerGrid,
                                                                      &addressPickerGrid,
                                                                      &chargeItemPickerGrid,
                                                                      &complaintQuickInputPanel}) {
            ControlSetVisual(*panel, 0);
        }
        return 0;
    });
}
