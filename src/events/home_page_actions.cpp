/*
 * Attaches click handlers to the home page's controls through controlActions; apart from that
 * registration nothing happens until a click arrives. A handler either starts a request or
 * directly changes the place, visibility and caption of controls. No separate state is kept: the
 * update-notes and binding handlers read a control's own text to decide what a click means, so
 * those texts are part of the logic.
 */
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

// What the home page's own buttons and labels do: the chart's periods, the withdrawal, the prompt box's
// close button, the update-notes toggle and the WeChat binding panel.

void rg_ExuiQiDongChuangKou::RegisterHomePageActions()
{
    using Kind = ControlEventKind;

    const std::array<std::pair<ButtonEx*, const char*>, 5> periods = {{
        {&revenueTodayButton, "今日"},
        {&revenueYesterdayButton, "昨日"},
        {&revenueWeekButton, "周"},
        {&revenueMonthButton, "月"},
        {&revenueYearButton, "年"},
    }};
    for (const auto& [button, period] : periods) {
        // The handler keeps its own Text, since the loop's variables are gone by the time of a
        // click.
        controlActions.Add(Kind::ButtonClicked, *button, [period = Text(period)](const ControlEventArgs&) {
            Request_outpatient_101(period);
            return 0;
        });
    }

    controlActions.Add(Kind::ButtonClicked, withdrawButton, [](const ControlEventArgs&) {
        MessageBox::Show("提现系统", "提现功能暂时为开放！", "确认");
        return 0;
    });

    controlActions.Add(Kind::ButtonClicked, promptCloseButton, [this](const ControlEventArgs&) {
        ControlSetVisual(promptBox, 0);
        ControlSetVisual(promptOkIcon, 0);
        ControlSetVisual(promptErrorIcon, 0);
        return 0;
    });

    controlActions.Add(Kind::ButtonClicked, updateNotesButton, [this](const ControlEventArgs&) {
        // The caption names what the next click does and is the handler's only record of whether
        // the notes are open. It must match the text set in the else branch, or the notes could
        // not be opened a second time.
        if (GetAttribute_ButtonEx(updateNotesButton, ButtonEx::kCaption).ToText() == Text("查看更新记录")) {
            SetAttribute_ButtonEx(updateNotesButton, ButtonEx::kCaption, ExuiValue(Text("收缩更新记录")));
            // Opened, the browser leaves a strip of 100 at the foot: a screen height of 1080 gives
            // it 980. Closed, it shrinks to 45.
            ControlSetRect(homeBrowser, 0, 0, screenWidth, screenHeight - 100);
            ControlSetVisual(accountLoginPanel, 0);
        } else {
            SetAttribute_ButtonEx(updateNotesButton, ButtonEx::kCaption, ExuiValue(Text("查看更新记录")));
            ControlSetRect(homeBrowser, 0, 0, screenWidth, 45);
            ControlSetVisual(accountLoginPanel, 1);
        }
        // Hidden both ways, so closing the notes leads back to the account log-in form, even if
        // the QR or sign-up panel was up before.
        ControlSetVisual(qrLoginPanel, 0);
        ControlSetVisual(registrationPanel, 0);
        return 0;
    });

    controlActions.Add(Kind::LabelClicked, wechatBindStatusLabel, [this](const ControlEventArgs&) {
        // The label acts as a button only while it carries this invitation; with another text a
        // click does nothing.
        if (GetAttribute_LabelEx(wechatBindStatusLabel, LabelEx::kText).ToText() != Text("点击绑定微信")) {
            return 0;
        }
        // Centred on the screen: at 1920 x 1080 the area starts at (705, 390).
        ControlSetRect(wechatBindArea, (screenWidth - 510) / 2, (screenHeight - 300) / 2, 510, 300);
        ControlSetRect(wechatBindDimPanel, 0, 0, screenWidth, screenHeight);
        ControlSetVisual(wechatBindDimPanel, 1);
        ControlSetVisual(wechatBindArea, 1);
        ControlSetVisual(wechatBindQrLabel, 1);
        return 0;
    });

    controlActions.Add(Kind::LabelClicked, wechatBindQrLabel, [](const ControlEventArgs&) {
        Request_outpatient_wx_1000();
        return 0;
    });
}
