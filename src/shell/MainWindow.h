#pragma once

#include "common/ByteBuffer.h"
#include "common/ObjectClass.h"
#include "common/Text.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ProgressBarEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowEx.h"
#include "common/platform/WorkerThread.h"
#include "core/ConnectionEvents.h"
#include "core/MainWindowHost.h"
#include "shell/Timer.h"
#include "shell/UpdateInstaller.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/PageHost.h"
#include "shell/api/ReplyTable.h"
#include "shell/api/TemplateLibraryWindow.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EventTarget;
class NoticePanels;
class ObjectStream;
class Page;
class QObject;
class UpdateDownload;
class PrintWindow;
class ReportDesignerWindow;
struct UpdateFailure;

// The program's one main window: the shell around the pages (frame, page container, navigation, notice
// panels, prompt box, reconnect banner, update panel), its life cycle, threads and watchdog, and the reply
// dispatcher. The pages are handed to it before its layout is built; it reaches them only through `Page`.
class MainWindow : public ExuiWindow, public ObjectClass<MainWindow>, public MainWindowHost, public PageHost
{
public:
    // The class protocol registers and hashes this name; it stays whatever the class is called.
    static constexpr std::string_view kClassName = "rg_ExuiQiDongChuangKou";

    MainWindow();
    ~MainWindow() override;

    // Takes a page: binds its controls by layout name and registers its actions, replies and hand-overs.
    void AddPage(std::unique_ptr<Page> page);
    // What gives every new window its pages (the program sets it once, before the first window).
    using PageInstaller = void (*)(MainWindow& window);
    static void SetPageInstaller(PageInstaller installer);
    const std::vector<std::unique_ptr<Page>>& Pages() const { return m_pages; }

    // --- class protocol: the layout resource id, then the pages' value members, then the shell's --------------
    void CopyContent(const MainWindow& source);
    // A main window is equal only to itself: its controls and member objects compare by identity.
    bool ContentEquals(const MainWindow& other) const;
    void Serialize(ObjectStream& stream) const override;
    void Deserialize(ObjectStream& stream) override;
    int32_t LayoutResourceId() const { return m_layoutResourceId; }

    // --- MainWindowHost ---------------------------------------------------------------------------------------
    ScreenSize PrimaryScreenSize() const override;
    bool RunMainWindow(Text* error) override;
    ObjectBase& WindowObject() override { return *this; }
    const ObjectBase& WindowObject() const override { return *this; }

    // --- PageHost -------------------------------------------------------------------------------------------
    int32_t ScreenWidth() const override;
    int32_t ScreenHeight() const override;
    int32_t NavigationBarHeight() const override;
    int32_t PageHeight() const override;
    // Callable from any thread (it runs on the UI thread). A notice for a panel that still shows one
    // replaces it; modes without a panel show nothing.
    void ShowNotice(const Text& text, int32_t mode) override;
    void ShowNotice(const Text& text, int32_t mode, int32_t shownMs) override;
    void FadeOutNotice(int32_t mode, int32_t delayMs) override;
    void FinishLoadingNotice(int32_t mode, const Text& text, int32_t delayMs) override;
    void ShowPrompt(bool success, const Text& message) override;
    int32_t CurrentPage() const override;
    void SetNavigationVisible(bool visible) override;
    void ShowHomePage() override;
    void ShowPage(int32_t index) override;
    void PlayLoginTransition() override;
    void PostToUi(std::function<void()> call) override;
    void PostToUiAfter(int32_t delayMs, std::function<void()> call) override;
    const ByteBuffer& ElementSkin(int32_t number) const override;
    ByteBuffer LoadingPicture() const override;
    std::vector<DefaultTemplate> ReportTemplateDefaults() const override;
    ByteBuffer ListPicture(int32_t number) const override;
    Text NotesPageAddress() const override;
    bool BeginUpdate(const Text& version, const Text& link) override;
    bool ServerConnected() const override;
    bool FlushRequests(std::chrono::milliseconds timeout) override;
    void HandOver(const Text& name, const ServerReply& reply) override;
    void OpenTemplateLibrary() override;
    void OpenPrintWindow() override;
    void OpenReportDesigner(std::vector<std::pair<Text, Text>> fields) override;

    // --- the prescription-template library (shell/template_library.cpp) ---------------------------------------
    // The window owns the library the program hands it (none in a window without one).
    void SetTemplateLibrary(std::unique_ptr<TemplateLibraryWindow> library);
    TemplateLibraryWindow* TemplateLibrary() const { return m_templateLibrary.get(); }

    // --- connection events and reply dispatch (shell/ReplyDispatcher.cpp) ---------------------------------------
    int32_t OnClientConnected(void* sender, int32_t userValue, uint64_t connectionId);
    int32_t
    OnClientReceive(void* sender, int32_t userValue, uint64_t connectionId, const ByteBuffer& body, int32_t length);
    // Decodes one frame's body, reads its "type" and calls that type's handler; anything else is dropped
    // silently. Returns 0.
    int32_t DispatchServerReply(const ByteBuffer& body);
    const ReplyTable& Replies() const { return m_replies; }

    // --- life cycle (shell/main_window_lifecycle.cpp) -------------------------------------------------------------
    int32_t OnMainWindowCreated(void* sender);
    int32_t OnMainWindowClosing(void* sender);
    int32_t OnMainWindowResized(void* sender);
    // From now on screenWidth and screenHeight follow what a person sees: the inside of the window once the window
    // manager has maximised it on the work area (its frame and the desktop's panels left out). The program's start
    // asks for it; a window built for a test keeps the screen size the test gives.
    void LayOutFromMaximisedWindow() { m_screenFromWindow = true; }
    // The folders and default files under the program folder, the fonts, the element skins and the report data
    // source; then the navigation bar, the pages' own building and the shell's start state.
    void PrepareWorkingFiles();
    void BuildMainUi();
    // Test seam: the name of the single-instance guard (default the program's own).
    static void SetInstanceNameForTesting(const std::string& name);

    // --- notices (shell/NoticePanel.cpp) ---------------------------------------------------------------------------
    // Test seam: the length of one fade (default 255 ms) and of the hold (default 1000 ms).
    void SetNoticeTimingForTesting(int32_t fadeMs, int32_t holdMs);

    // --- update-notes page (shell/UpdateNotesPage.cpp) ------------------------------------------------------------
    // Makes the browser controls fetch http(s) pages over the HTTP client, on a worker thread.
    static void InstallPageFetcher();

    // --- update (shell/update_panel.cpp) ---------------------------------------------------------------------------
    // Stops a running download and waits for its thread; a partial file stays for the next start.
    void CancelUpdate();
    bool UpdateRunning() const;
    // Test seam: what starts the installed program (default: a helper that waits until this process has ended).
    void SetUpdateLauncherForTesting(UpdateInstaller::Launcher launcher);

    // --- event binding (shell/main_window_events.cpp) -------------------------------------------------------------
    // Binds every control of a bound kind to the window's one entry for that kind and event, which serves the
    // sender's row of `controlActions`.
    void BindControlEvents();
    // Builds the window from its layout package and binds every control, without raising the created event.
    bool BuildFromLayout(Text* error);
    int32_t ServeControlEvent(ControlEventKind kind, void* sender, const ControlEventArgs& args);
    // What ends the process when an exception escapes a handler (after the "运行时异常" box, exit code -1)
    // and when another instance runs (exit code 0). Tests replace it.
    using FatalExit = std::function<void(int code)>;
    static void SetFatalExitForTesting(FatalExit exit);
    static void EndProcess(int code);
    // Runs a handler; an exception that escapes it is shown and ends the process.
    static int32_t RunGuarded(const std::function<int32_t()>& handler);

    // --- worker threads and the watchdog (shell/main_window_workers.cpp, shell/connection_watchdog.cpp) ------------
    int32_t RunWorkerThread(void* thread, int64_t userValue);
    int32_t WatchConnection(void* clock);
    // Test seam: the length of one countdown step (default 1000 ms).
    void SetCountdownStepForTesting(int32_t stepMs);
    bool CountdownRunning() const { return m_countdownStep > 0; }

    // --- the shell's controls ------------------------------------------------------------------------------------
    WindowBoxEx mainWindowBox;         // Vantiro
    WindowEx mainFrame;                // 窗口EX_1
    TabPanelEx pageContainer;          // 选择夹EX_综合底层 (attribute 8: the current page, 0 to 8)
    ToolBarEx mainNavBar;              // 工具条EX_综合导航 (item index = page index)
    LabelEx reconnectLabel;            // 标签EX_全局_提示_网络错误
    GroupBoxEx updatePanel;            // 分组框EX_更新区域
    LabelEx updateVersionLabel;        // 标签EX_更新_版本号
    LabelEx updateStatusText;          // 标签EX_更新_状态
    ProgressBarEx updateProgressBar;   // 进度条EX_进度条
    GroupBoxEx promptBox;              // 信息框_首页_提示框
    PictureBoxEx promptOkIcon;         // 图片框EX_首页_正确图标
    PictureBoxEx promptErrorIcon;      // 图片框EX_首页_错误图标
    LabelEx promptText;                // 标签EX_185
    ButtonEx promptCloseButton;        // 按钮EX_首页_关闭提示信息框
    GroupBoxEx noticePanelCharge;      // 分组框EX_收费_顶部提示框
    PictureBoxEx noticeIconCharge;     // 图片框EX_收费_通知图标
    LabelEx noticeLabelCharge;         // 标签EX_197
    GroupBoxEx noticePanelPharmacy;    // 分组框EX_药房_顶部提示框
    PictureBoxEx noticeIconPharmacy;   // 图片框EX_药房_通知图标
    LabelEx noticeLabelPharmacy;       // 标签EX_194
    GroupBoxEx noticePanelOutpatient;  // 分组框EX_门诊_顶部提示框
    PictureBoxEx noticeIconOutpatient; // 图片框EX_门诊_通知图标
    LabelEx noticeLabelOutpatient;     // 标签EX_195
    GroupBoxEx noticePanelPatients;    // 分组框EX_患者_顶部提示框
    PictureBoxEx noticeIconPatients;   // 图片框EX_患者_通知图标
    LabelEx noticeLabelPatients;       // 标签EX_30

    // --- members that are not controls --------------------------------------------------------------------------
    // The window's connection-event object; a copy of it is registered with the start-up object.
    ConnectionEvents eventSubscriber;
    // The registration of that copy (0: not registered).
    int32_t subscriptionIndex = 0;
    // The four worker threads share one body, RunWorkerThread; spareThread is never started.
    WorkerThread versionThread;
    WorkerThread installThread;
    WorkerThread noticeThread;
    WorkerThread spareThread;
    // The notice panel's text and mode, as the last ShowNotice set them.
    Text noticeText;
    int32_t noticeMode = 0;
    // The element skins 505, 508, 509 and 510, read by PrepareWorkingFiles.
    ByteBuffer elementSkin505;
    ByteBuffer elementSkin508;
    ByteBuffer elementSkin509;
    ByteBuffer elementSkin510;
    // The download address of a newer version.
    Text updateLink;
    // Both clocks tick into WatchConnection; only watchdogClock is ever started (5000 ms).
    Timer idleClock;
    Timer watchdogClock;
    // The receiver of every binding of the window.
    EventTarget* windowEventTarget = nullptr;
    // (control, event) to action; each page adds its rows.
    ControlActionTable controlActions;
    // The install step's job, run on installThread.
    std::function<void()> installJob;
    // The one print window of the run (shell/print_window.cpp).
    std::unique_ptr<PrintWindow> printWindow;
    // The one report designer window of the run (shell/report_designer.cpp).
    std::unique_ptr<ReportDesignerWindow> reportDesigner;

    static constexpr int32_t kLayoutResourceId = 500;
    static constexpr int32_t kWatchdogPeriodMs = 5000;

private:
    void bindShellControls();
    void initAndBindEvents();
    void registerShellActions();
    int32_t onMainNavigation(const ControlEventArgs& args);
    void finishCountdown();
    void countdownStep();
    void startReplyOrderCheck();
    void showUpdateFailure(const UpdateFailure& failure);
    void finishUpdate();
    void takeScreenSizeFromWindow();
    // On the UI thread, whichever thread asks; with no `shownMs` the panel holds for its own time.
    void showNotice(const Text& text, int32_t mode, std::optional<int32_t> shownMs);

    int32_t m_layoutResourceId = 0;
    std::vector<std::unique_ptr<Page>> m_pages;
    ReplyTable m_replies;
    ReplyTable m_handOvers;
    // The watchdog's countdown: 5..1 while it runs, 0 when idle; one step timer drives it.
    int32_t m_countdownStep = 0;
    int32_t m_countdownStepMs = 1000;
    Timer m_countdownClock;
    // Looks now and then whether a reply awaited in order is overdue (shell/connection_watchdog.cpp).
    Timer m_replyOrderClock;
    std::unique_ptr<NoticePanels> m_notices;
    // Context of every queued call to the UI thread; goes with the window.
    std::unique_ptr<QObject> m_uiContext;
    // The running or last download, what launches the installed program, and the number of the download whose
    // reports are still wanted (a report of an earlier one is dropped).
    std::unique_ptr<UpdateDownload> m_update;
    UpdateInstaller::Launcher m_updateLauncher = &UpdateInstaller::LaunchWhenThisProcessEnds;
    uint64_t m_updateGeneration = 0;
    std::unique_ptr<TemplateLibraryWindow> m_templateLibrary;
    // Enter and Escape of the open in-window message box.
    std::unique_ptr<QObject> m_messageBoxKeys;
    bool m_screenFromWindow = false;
};
