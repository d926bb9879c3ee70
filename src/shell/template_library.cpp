// The prescription-template library that the program hands to the window, and its opening from a page.
#include "common/exui/Notification.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"

// The template windows' layout packages are compiled into the window's library: registered by hand before the
// first read (outside any namespace, as the resource macro needs).
static void registerTemplateLayouts()
{
    Q_INIT_RESOURCE(template_layouts);
}

namespace {

constexpr int32_t kLoginNoticeMs = 1500;

} // namespace

void MainWindow::SetTemplateLibrary(std::unique_ptr<TemplateLibraryWindow> library)
{
    registerTemplateLayouts();
    m_templateLibrary = std::move(library);
}

void MainWindow::OpenTemplateLibrary()
{
    if (LoginSession::loggedIn != 1) {
        Notification::PopUp(Text(), Text("请先登录账号"), Text("确定&&取消"), 1, pageContainer, kLoginNoticeMs);
        return;
    }
    if (m_templateLibrary) {
        m_templateLibrary->OpenLibrary();
    }
}
