// The user-interface builder: the main navigation bar, each page's own building, and the shell's start state.
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/api/Page.h"
#include "shell/api/PageGeometry.h"
#include "shell/api/PageTemplates.h"

using namespace PageTemplates;

void MainWindow::BuildMainUi()
{
    FillBar(mainNavBar,
            fontYaHei18,
            kBlack,
            {{"首  页", kCell},
             {"门  诊", kCell},
             {"收  费", kCell},
             {"药  房", kCell},
             {"患  者", kCell},
             {"统  计", kCell},
             {"库  存", kCell},
             {"采  购", kCell},
             {"管  理", kCell}});
    pageContainer.SetAttribute(TabPanelEx::kCurrentPage, 0);

    for (const std::unique_ptr<Page>& page : m_pages) {
        page->Build();
    }

    updatePanel.SetVisual(false);
    // The connection watchdog shows the banner with its countdown when the connection is lost.
    reconnectLabel.SetLeft(0);
    reconnectLabel.SetTop(PageGeometry::kReconnectBannerTop);
    reconnectLabel.SetWidth(screenWidth);
    reconnectLabel.SetVisual(false);
}
