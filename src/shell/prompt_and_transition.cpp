// The prompt box of the log-in and sign-up forms and the frame's transition after a log-in.
#include "common/exui/WindowAnimation.h"
#include "core/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/api/Page.h"

#include <memory>

void MainWindow::ShowPrompt(bool success, const Text& message)
{
    promptBox.SetVisual(true);
    (success ? promptOkIcon : promptErrorIcon).SetVisual(true);
    promptText.SetAttribute(LabelEx::kText, ExuiValue(message));
    promptBox.SetRect((screenWidth - 310) / 2, (screenHeight - 240) / 2 - 100, 310, 240);
}

void MainWindow::PlayLoginTransition()
{
    updatePanel.SetVisual(false);
    PlayWindowAnimationEx(mainFrame, 1000, -8, 34, 0, -300, 50, 1, 1, 0);
    PlayWindowAnimationEx(mainFrame, 1000, 8, 34, 0, -300, 50, 1, 1, 0);
    for (const std::unique_ptr<Page>& page : m_pages) {
        page->LoggedIn();
    }
}
