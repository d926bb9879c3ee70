// The main window at the moments of its own life: created, destroyed, resized; and the connect event of its
// registered connection object.
#include "common/exui/ExuiOperations.h"
#include "common/platform/SingleInstance.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/Requests.h"
#include "shell/MainWindow.h"
#include "shell/TaskbarThickness.h"
#include "shell/api/Page.h"

#include <QWidget>

namespace {

using W = MainWindow;

std::string& instanceName()
{
    static std::string name = SingleInstance::kName;
    return name;
}

} // namespace

void MainWindow::SetInstanceNameForTesting(const std::string& name)
{
    instanceName() = name;
}

int32_t MainWindow::OnMainWindowCreated(void* sender)
{
    if (sender != &mainWindowBox) {
        return 0;
    }
    // A second instance of the same user ends here, quietly, before it connects or loads anything.
    if (!SingleInstance::Acquire(instanceName())) {
        EndProcess(0);
        return 0;
    }
    ConnectionEvents* registered = nullptr;
    if (appInstance != nullptr) {
        appInstance->ConnectServer();
        registered = appInstance->SubscribeClientEvents(eventSubscriber, subscriptionIndex);
    }
    if (registered != nullptr) {
        registered->Connected.Bind(
            [](void* target, void* from, int32_t userValue, uint64_t id) {
                return W::RunGuarded([&] { return static_cast<W*>(target)->OnClientConnected(from, userValue, id); });
            },
            windowEventTarget);
        registered->Disconnected.Bind([](void*, void*, int32_t, uint64_t, int32_t, int32_t) { return 0; },
                                      windowEventTarget);
        registered->DataReceived.Bind(
            [](void* target, void* from, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t length) {
                return W::RunGuarded(
                    [&] { return static_cast<W*>(target)->OnClientReceive(from, userValue, id, body, length); });
            },
            windowEventTarget);
    }
    // Only what of the panel lies inside the screen the pages are laid out on: the work area already leaves it out.
    taskbarThickness = GetLayoutTaskbarThickness();
    SetAttribute_TabPanelEx(pageContainer, TabPanelEx::kCurrentPage, 0);
    SetLocation_WindowBoxEx(mainWindowBox, 3);
    InstallPageFetcher();
    PrepareWorkingFiles();
    BuildMainUi();
    SetAttribute_TabPanelEx(pageContainer, TabPanelEx::kCurrentPage, 0);
    watchdogClock.Start(kWatchdogPeriodMs);
    startReplyOrderCheck();
    return 0;
}

int32_t MainWindow::OnMainWindowClosing(void* sender)
{
    if (sender != &mainWindowBox) {
        return 0;
    }
    // An open consultation is saved first, while the client still runs.
    for (const std::unique_ptr<Page>& page : m_pages) {
        page->BeforeClose();
    }
    watchdogClock.Kill();
    m_countdownClock.Kill();
    m_replyOrderClock.Kill();
    m_countdownStep = 0;
    if (appInstance != nullptr) {
        appInstance->UnsubscribeClientEvents(subscriptionIndex);
        appInstance->Client().Stop();
    }
    // A download still running stops now; its partial file stays for the next start.
    CancelUpdate();
    return 0;
}

void MainWindow::takeScreenSizeFromWindow()
{
    const QWidget* top = TopWidget();
    if (!m_screenFromWindow || top == nullptr || !top->isVisible() || !top->isMaximized()) {
        return;
    }
    screenWidth = top->width();
    screenHeight = top->height();
    taskbarThickness = GetLayoutTaskbarThickness();
}

int32_t MainWindow::OnMainWindowResized(void* sender)
{
    if (sender != &mainWindowBox) {
        return 0;
    }
    // The window manager has maximised the window (or the work area changed under it): its inside is the screen
    // every page is laid out on.
    takeScreenSizeFromWindow();
    // The frame holds the navigation bar and the page container: it spans the screen, or whatever they get
    // beyond its layout size is never drawn.
    ControlSetRect(mainFrame, 0, 0, screenWidth, screenHeight);
    ControlSetLeft(mainNavBar, 0);
    ControlSetWidth(mainNavBar, screenWidth);
    ControlSetRect(
        pageContainer, 0, 80, screenWidth, screenHeight - ControlGetHeight(mainNavBar) - ControlGetTop(mainNavBar));
    const int32_t current = CurrentPage();
    if (current == 0) {
        updatePanel.SetLeft((screenWidth - updatePanel.GetWidth()) / 2);
        updatePanel.SetTop((screenHeight - updatePanel.GetHeight()) / 3);
    }
    for (const std::unique_ptr<Page>& page : m_pages) {
        page->Layout(page->Index() == current);
    }
    return 0;
}

int32_t MainWindow::OnClientConnected(void* /*sender*/, int32_t /*userValue*/, uint64_t /*connectionId*/)
{
    versionThread.Start();
    return 0;
}
