// What the shell's own controls do: the main navigation bar and the prompt box's close button.
#include "common/exui/Notification.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"
#include "shell/api/Page.h"
#include "shell/api/PageTemplates.h"

namespace {

constexpr int32_t kLoginNoticeMs = 1500;

} // namespace

void MainWindow::registerShellActions()
{
    controlActions.Add(ControlEventKind::ButtonClicked, promptCloseButton, [this](const ControlEventArgs&) {
        promptBox.SetVisual(false);
        promptOkIcon.SetVisual(false);
        promptErrorIcon.SetVisual(false);
        return 0;
    });
    controlActions.Add(ControlEventKind::ToolBarButtonSelected, mainNavBar, this, &MainWindow::onMainNavigation);
}

// The bar's item index is the page index. Nobody sees a page but the home page before logging in.
int32_t MainWindow::onMainNavigation(const ControlEventArgs& args)
{
    const int32_t chosen = args.values[0];
    if (LoginSession::loggedIn != 1) {
        Notification::PopUp(Text(), Text("请先登录账号"), Text("确定&&取消"), 1, pageContainer, kLoginNoticeMs);
        ShowHomePage();
        return 0;
    }
    PageTemplates::SelectBarItem(mainNavBar, chosen, PageTemplates::BarMarking::Selection);
    pageContainer.SetAttribute(TabPanelEx::kCurrentPage, chosen);
    // The statistics page has no page of its own: it shows empty.
    for (const std::unique_ptr<Page>& page : m_pages) {
        if (page->Index() == chosen) {
            page->Enter();
        }
    }
    return 0;
}

void MainWindow::ShowHomePage()
{
    PageTemplates::SelectBarItem(mainNavBar, 0, PageTemplates::BarMarking::Selection);
    pageContainer.SetAttribute(TabPanelEx::kCurrentPage, 0);
}

void MainWindow::ShowPage(int32_t index)
{
    if (CurrentPage() == index) {
        return;
    }
    PageTemplates::SelectBarItem(mainNavBar, index, PageTemplates::BarMarking::Selection);
    pageContainer.SetAttribute(TabPanelEx::kCurrentPage, index);
    for (const std::unique_ptr<Page>& page : m_pages) {
        if (page->Index() == index) {
            page->Layout(true);
        }
    }
}
