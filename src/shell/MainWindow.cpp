#include "shell/MainWindow.h"

#include "common/EventTarget.h"
#include "common/ObjectStream.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "designer/ReportDesignerWindow.h"
#include "print/PrintWindow.h"
#include "shell/NoticePanels.h"
#include "shell/UpdateDownload.h"
#include "shell/api/Page.h"
#include "shell/api/PageGeometry.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <tuple>

namespace {

std::atomic<MainWindow::PageInstaller>& pageInstaller()
{
    static std::atomic<MainWindow::PageInstaller> installer{nullptr};
    return installer;
}

} // namespace

MainWindow::MainWindow()
    : m_notices(std::make_unique<NoticePanels>(*this))
    , m_uiContext(std::make_unique<QObject>())
{
    bindShellControls();
    initAndBindEvents();
    if (const PageInstaller install = pageInstaller().load()) {
        install(*this);
    }
}

MainWindow::~MainWindow()
{
    flags |= kDestructionBegun;
    // First of all no handler of the window may run any more: deliveries on other threads are waited for.
    if (windowEventTarget) {
        windowEventTarget->CloseForOwnerDestruction();
        windowEventTarget = nullptr;
    }
    // The print window and a job it runs go before anything they could reach.
    printWindow.reset();
    reportDesigner.reset();
    // Then the timers and threads that could still raise events, before the members they use go.
    m_countdownClock.Kill();
    watchdogClock.Kill();
    idleClock.Kill();
    spareThread.Shutdown();
    noticeThread.Shutdown();
    installThread.Shutdown();
    versionThread.Shutdown();
    // The download posts its reports through the UI context: it is stopped and joined before the context goes.
    m_update.reset();
    m_uiContext.reset();
    m_notices.reset();
}

void MainWindow::bindShellControls()
{
    AddMember(mainWindowBox, Text("Vantiro"));
    AddMember(mainFrame, Text("窗口EX_1"));
    AddMember(pageContainer, Text("选择夹EX_综合底层"));
    AddMember(mainNavBar, Text("工具条EX_综合导航"));
    AddMember(reconnectLabel, Text("标签EX_全局_提示_网络错误"));
    AddMember(updatePanel, Text("分组框EX_更新区域"));
    AddMember(updateVersionLabel, Text("标签EX_更新_版本号"));
    AddMember(updateStatusText, Text("标签EX_更新_状态"));
    AddMember(updateProgressBar, Text("进度条EX_进度条"));
    AddMember(promptBox, Text("信息框_首页_提示框"));
    AddMember(promptOkIcon, Text("图片框EX_首页_正确图标"));
    AddMember(promptErrorIcon, Text("图片框EX_首页_错误图标"));
    AddMember(promptText, Text("标签EX_185"));
    AddMember(promptCloseButton, Text("按钮EX_首页_关闭提示信息框"));
    AddMember(noticePanelCharge, Text("分组框EX_收费_顶部提示框"));
    AddMember(noticeIconCharge, Text("图片框EX_收费_通知图标"));
    AddMember(noticeLabelCharge, Text("标签EX_197"));
    AddMember(noticePanelPharmacy, Text("分组框EX_药房_顶部提示框"));
    AddMember(noticeIconPharmacy, Text("图片框EX_药房_通知图标"));
    AddMember(noticeLabelPharmacy, Text("标签EX_194"));
    AddMember(noticePanelOutpatient, Text("分组框EX_门诊_顶部提示框"));
    AddMember(noticeIconOutpatient, Text("图片框EX_门诊_通知图标"));
    AddMember(noticeLabelOutpatient, Text("标签EX_195"));
    AddMember(noticePanelPatients, Text("分组框EX_患者_顶部提示框"));
    AddMember(noticeIconPatients, Text("图片框EX_患者_通知图标"));
    AddMember(noticeLabelPatients, Text("标签EX_30"));
}

void MainWindow::SetPageInstaller(PageInstaller installer)
{
    pageInstaller().store(installer);
}

void MainWindow::AddPage(std::unique_ptr<Page> page)
{
    for (const ControlSet::Binding& binding : page->Bindings()) {
        AddMember(*binding.control, binding.layoutName);
    }
    page->RegisterActions(controlActions);
    page->RegisterReplies(m_replies);
    page->RegisterHandOvers(m_handOvers);
    m_pages.push_back(std::move(page));
}

namespace {

// The shell's value members in member order, which its copy and its stream follow after the pages' (the open
// visit's texts): the element skins, the registration of its connection object, the notice and update texts.
// Controls, threads, clocks and the connection object itself hold no value of the window's own.
// `Window` is the window or a const one: the same members either way.
template <class Window> auto valueMembers(Window& w)
{
    return std::tie(w.elementSkin505,
                    w.elementSkin508,
                    w.elementSkin509,
                    w.elementSkin510,
                    w.subscriptionIndex,
                    w.noticeText,
                    w.updateLink);
}

void write(ObjectStream& stream, int32_t value)
{
    stream.WriteInt32(value);
}
void write(ObjectStream& stream, const Text& value)
{
    stream.WriteText(value);
}
void write(ObjectStream& stream, const ByteBuffer& value)
{
    stream.WriteByteBuffer(value);
}
void read(ObjectStream& stream, int32_t& value)
{
    stream.ReadInt32(value);
}
void read(ObjectStream& stream, Text& value)
{
    stream.ReadText(value);
}
void read(ObjectStream& stream, ByteBuffer& value)
{
    stream.ReadByteBuffer(value);
}

} // namespace

// Controls, threads, clocks and bindings belong to the live window and are not copied: a copy holds the
// window's layout id and values. The notice mode goes with the notice thread's state, which a copy shares.
void MainWindow::CopyContent(const MainWindow& source)
{
    CopyHeaderFrom(source);
    m_layoutResourceId = source.m_layoutResourceId;
    eventSubscriber.CopyContent(source.eventSubscriber);
    if (&source != this) {
        valueMembers(*this) = valueMembers(source);
        for (size_t i = 0; i < m_pages.size() && i < source.m_pages.size(); ++i) {
            m_pages[i]->CopyValuesFrom(*source.m_pages[i]);
        }
    }
    noticeMode = source.noticeMode;
}

bool MainWindow::ContentEquals(const MainWindow& other) const
{
    // Controls and member objects compare by identity, so only the window itself is equal to it.
    return this == &other && m_layoutResourceId == other.m_layoutResourceId;
}

// The stream is sticky: after the first member that fails, the rest are neither written nor read and keep
// their values.
void MainWindow::Serialize(ObjectStream& stream) const
{
    stream.WriteInt32(m_layoutResourceId);
    for (const std::unique_ptr<Page>& page : m_pages) {
        page->WriteValues(stream);
    }
    std::apply([&stream](const auto&... member) { (write(stream, member), ...); }, valueMembers(*this));
}

void MainWindow::Deserialize(ObjectStream& stream)
{
    stream.ReadInt32(m_layoutResourceId);
    for (const std::unique_ptr<Page>& page : m_pages) {
        page->ReadValues(stream);
    }
    std::apply([&stream](auto&... member) { (read(stream, member), ...); }, valueMembers(*this));
}

MainWindowHost::ScreenSize MainWindow::PrimaryScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    // The work area (the screen without the desktop's panels): the window's frame is not known before the window
    // manager has maximised the window, and the resize that follows takes its inside as the screen size.
    const QRect area = screen->availableGeometry();
    return {area.width(), area.height()};
}

bool MainWindow::RunMainWindow(Text* error)
{
    LayOutFromMaximisedWindow();
    if (!BuildFromLayout(error)) {
        return false;
    }
    mainWindowBox.RaiseCreated();
    QWidget* top = TopWidget();
    if (top == nullptr) {
        return true;
    }
    if (!mainWindowBox.IsDestroyed() && !top->isVisible()) {
        top->show();
    }
    QEventLoop loop;
    QObject::connect(top, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

void MainWindow::PostToUi(std::function<void()> call)
{
    if (m_uiContext) {
        QMetaObject::invokeMethod(m_uiContext.get(), std::move(call), Qt::QueuedConnection);
    }
}

void MainWindow::PostToUiAfter(int32_t delayMs, std::function<void()> call)
{
    if (m_uiContext) {
        QTimer::singleShot(delayMs, m_uiContext.get(), std::move(call));
    }
}

int32_t MainWindow::ScreenWidth() const
{
    return screenWidth;
}

int32_t MainWindow::ScreenHeight() const
{
    return screenHeight;
}

int32_t MainWindow::NavigationBarHeight() const
{
    return mainNavBar.GetHeight();
}

int32_t MainWindow::PageHeight() const
{
    return PageGeometry::PageHeight(screenHeight, mainNavBar.GetTop() + mainNavBar.GetHeight(), taskbarThickness);
}

int32_t MainWindow::CurrentPage() const
{
    return static_cast<int32_t>(pageContainer.GetAttribute(TabPanelEx::kCurrentPage).ToInt());
}

void MainWindow::SetNavigationVisible(bool visible)
{
    mainNavBar.SetVisual(visible);
}

const ByteBuffer& MainWindow::ElementSkin(int32_t number) const
{
    switch (number) {
    case 505:
        return elementSkin505;
    case 508:
        return elementSkin508;
    case 509:
        return elementSkin509;
    default:
        return elementSkin510;
    }
}

bool MainWindow::ServerConnected() const
{
    return appInstance != nullptr && appInstance->Client().IsConnected();
}

bool MainWindow::FlushRequests(std::chrono::milliseconds timeout)
{
    return appInstance != nullptr && appInstance->Client().Flush(timeout);
}

void MainWindow::HandOver(const Text& name, const ServerReply& reply)
{
    if (const ReplyTable::Handler* handler = m_handOvers.Find(name)) {
        (*handler)(reply);
    }
}
