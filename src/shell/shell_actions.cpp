// What the shell's own controls do: the prompt box's close button.
#include "shell/rg_ExuiQiDongChuangKou.h"

void rg_ExuiQiDongChuangKou::registerShellActions()
{
    controlActions.Add(ControlEventKind::ButtonClicked, promptCloseButton, [this](const ControlEventArgs&) {
        promptBox.SetVisual(false);
        promptOkIcon.SetVisual(false);
        promptErrorIcon.SetVisual(false);
        return 0;
    });
}
