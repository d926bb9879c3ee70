// The main window's event binding: every control of a bound kind gets the same handler for an event, and the
// handler finds what to do for its sender in the window's action table.
#include "common/EventTarget.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/MessageBox.h"
#include "common/exui/MessageBoxKeys.h"
#include "common/exui/WebBrowserEx.h"
#include "shell/MainLayoutPackage.h"
#include "shell/MainWindow.h"
#include "shell/UntitledWindows.h"

#include <cstdlib>
#include <exception>
#include <mutex>

namespace {

using W = MainWindow;

// Guards fatalExit, which may be replaced on one thread while another is ending the process.
std::mutex fatalExitMutex;
W::FatalExit fatalExit;

// The entry stored in a control's slot: passes the event on to the handler method, unchanged, and keeps an
// exception from crossing into the kit's event loop.
ControlEvent::Handler controlEntry(ControlEventKind kind)
{
    // The kind is captured by value because the kit's event does not carry it: the same entry code
    // serves every kind, and the copy stored in a control's slot knows which one it was bound for.
    return [kind](void* target,
                  void* sender,
                  int32_t /*userValue*/,
                  ExuiControl* /*record*/,
                  int32_t eventNumber,
                  int32_t a,
                  int32_t b,
                  int32_t c,
                  int32_t d) {
        ControlEventArgs args;
        args.eventNumber = eventNumber;
        // These events bring four values; the other four places are zero, so that actions receive
        // the same eight-value form as for grid elements.
        args.values = {a, b, c, d, 0, 0, 0, 0};
        return W::RunGuarded([&] { return static_cast<W*>(target)->ServeControlEvent(kind, sender, args); });
    };
}

// Counterpart of controlEntry for clicks on elements inside a grid cell. Such an event brings
// eight values and no event number, so the number is filled in here and the kind is fixed.
ElementEvent::Handler elementEntry()
{
    return [](void* target,
              void* sender,
              int32_t /*userValue*/,
              ExuiControl* /*record*/,
              int32_t v0,
              int32_t v1,
              int32_t v2,
              int32_t v3,
              int32_t v4,
              int32_t v5,
              int32_t v6,
              int32_t v7) {
        ControlEventArgs args;
        args.eventNumber = ExuiCommonEvent::kElement;
        args.values = {v0, v1, v2, v3, v4, v5, v6, v7};
        return W::RunGuarded([&] {
            return static_cast<W*>(target)->ServeControlEvent(ControlEventKind::GridElementClicked, sender, args);
        });
    };
}

// The browser's and the bar chart's bound event: answered with 0.
int32_t answerZero(void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

} // namespace

// An empty function brings back the normal ending through std::_Exit.
void MainWindow::SetFatalExitForTesting(FatalExit exit)
{
    std::lock_guard lock(fatalExitMutex);
    fatalExit = std::move(exit);
}

// Returns the handler's own result. Any exception, of whatever type, is shown to the user and ends
// the process with code -1, because the window's state is unknown after it. The return of 0 is
// reached only when a replaced exit function comes back.
int32_t MainWindow::RunGuarded(const std::function<int32_t()>& handler)
{
    try {
        return handler();
    } catch (...) {
        MessageBox::Show(Text("运行时异常"), Text("程序在运行时抛出了未被管理的异常"), Text("确定"));
        EndProcess(-1);
        return 0;
    }
}

void MainWindow::EndProcess(int code)
{
    FatalExit exit;
    {
        // The function is copied under the lock and called after it is released; otherwise an exit
        // function that itself calls SetFatalExitForTesting would wait for a lock its own thread
        // holds.
        std::lock_guard lock(fatalExitMutex);
        exit = fatalExit;
    }
    if (exit) {
        exit(code);
        return;
    }
    // Ends at once: no destructors of static objects and no atexit handlers run, so nothing can
    // touch a half-broken window or wait for a running thread.
    std::_Exit(code);
}

// Has to run before the window is created and before BuildFromLayout, since the created event is
// bound here and BindControlEvents uses the event target made here. The target comes first because
// every Bind below takes it; without one no event could reach the window, so the process ends.
void MainWindow::initAndBindEvents()
{
    windowEventTarget = EventTarget::Create(this);
    if (windowEventTarget == nullptr) {
        std::_Exit(-1);
    }
    m_layoutResourceId = kLayoutResourceId;
    EventTarget* holder = windowEventTarget;

    // The window box's created, destroyed and resized events.
    mainWindowBox.BindWindow(
        ExuiWindowEvent::kCreated,
        [](void* target, void* sender, int32_t, ExuiControl*, uint32_t, intptr_t, intptr_t) {
            return W::RunGuarded([&] { return static_cast<W*>(target)->OnMainWindowCreated(sender); });
        },
        holder);
    mainWindowBox.BindWindow(
        ExuiWindowEvent::kDestroyed,
        [](void* target, void* sender, int32_t, ExuiControl*, uint32_t, intptr_t, intptr_t) {
            return W::RunGuarded([&] { return static_cast<W*>(target)->OnMainWindowClosing(sender); });
        },
        holder);
    mainWindowBox.BindWindow(
        ExuiWindowEvent::kResized,
        [](void* target, void* sender, int32_t, ExuiControl*, uint32_t, intptr_t, intptr_t) {
            return W::RunGuarded([&] { return static_cast<W*>(target)->OnMainWindowResized(sender); });
        },
        holder);

    // The window's own connection-event object (never raised: the registered copy is bound when created).
    eventSubscriber.Connected.Bind(
        [](void* target, void* sender, int32_t userValue, uint64_t id) {
            return static_cast<W*>(target)->OnClientConnected(sender, userValue, id);
        },
        holder);
    // A lost connection needs no action at this point: WatchConnection sees it from the
    // connectionUp flag at a later tick and starts the countdown.
    eventSubscriber.Disconnected.Bind([](void*, void*, int32_t, uint64_t, int32_t, int32_t) { return 0; }, holder);
    eventSubscriber.DataReceived.Bind(
        [](void* target, void* sender, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t length) {
            return static_cast<W*>(target)->OnClientReceive(sender, userValue, id, body, length);
        },
        holder);

    // One entry for all four threads; the sender is passed on to RunWorkerThread along with the
    // value. Binding does not start a thread: versionThread, for example, is started by
    // OnClientConnected.
    const auto runEntry = [](void* target, void* sender, int32_t, int64_t value) {
        return static_cast<W*>(target)->RunWorkerThread(sender, value);
    };
    for (WorkerThread* thread : {&versionThread, &installThread, &noticeThread, &spareThread}) {
        thread->Run.Bind(runEntry, holder);
    }
    const auto tickEntry = [](void* target, void* sender, int32_t) {
        return W::RunGuarded([&] { return static_cast<W*>(target)->WatchConnection(sender); });
    };
    // Both clocks share one entry, but WatchConnection returns at once for any sender other than
    // watchdogClock, so a tick of idleClock has no effect.
    idleClock.Tick.Bind(tickEntry, holder);
    watchdogClock.Tick.Bind(tickEntry, holder);

    registerShellActions();
}

// Goes once over all controls and binds by type, not by name, so a control added to the layout
// gets its events without a change here. It still does nothing until an action is registered for
// it, because ServeControlEvent answers 0 when it finds none. A new control type needs its own
// case.
void MainWindow::BindControlEvents()
{
    EventTarget* holder = windowEventTarget;
    for (ExuiControl* control : Controls()) {
        switch (control->Type()) {
        case ControlType::LabelEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::LabelClicked), holder);
            break;
        case ControlType::EditBoxEx:
            control->BindCommon(ExuiCommonEvent::kKeyDown, controlEntry(ControlEventKind::EditBoxKeyDown), holder);
            control->BindCommon(ExuiCommonEvent::kFocus, controlEntry(ControlEventKind::EditBoxFocusChanged), holder);
            // BindCommon takes the events that all controls share, BindOwn those numbered by the
            // control's class. The same own number therefore means different things: 0 is a
            // changed check in a check box, a changed date in a calendar and a selected item in a
            // tree list.
            control->BindOwn(EditBoxEx::kTextChanged, controlEntry(ControlEventKind::EditBoxTextChanged), holder);
            break;
        case ControlType::ButtonEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::ButtonClicked), holder);
            break;
        case ControlType::PictureBoxEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::PictureBoxClicked), holder);
            break;
        case ControlType::ComboBoxEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::ComboBoxClicked), holder);
            control->BindOwn(ComboBoxEx::kItemChosen, controlEntry(ControlEventKind::ComboBoxItemSelected), holder);
            control->BindOwn(ComboBoxEx::kTextChanged, controlEntry(ControlEventKind::ComboBoxTextChanged), holder);
            break;
        case ControlType::AdvancedGridEx:
            // Element clicks have a handler type of their own with eight values, hence
            // elementEntry; the grid's key and item events go through controlEntry like those of
            // other controls.
            control->BindElement(elementEntry(), holder);
            control->BindCommon(ExuiCommonEvent::kKeyDown, controlEntry(ControlEventKind::GridKeyDown), holder);
            control->BindOwn(
                AdvancedGridEx::kOwnItemSelected, controlEntry(ControlEventKind::GridItemSelected), holder);
            control->BindOwn(
                AdvancedGridEx::kOwnItemDoubleClicked, controlEntry(ControlEventKind::GridItemDoubleClicked), holder);
            break;
        case ControlType::CheckBoxEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::CheckBoxClicked), holder);
            control->BindOwn(0, controlEntry(ControlEventKind::CheckBoxCheckChanged), holder);
            break;
        case ControlType::ToolBarEx:
            control->BindOwn(ToolBarEx::kButtonSelected, controlEntry(ControlEventKind::ToolBarButtonSelected), holder);
            break;
        case ControlType::RadioBoxEx:
            control->BindOwn(0, controlEntry(ControlEventKind::RadioBoxChecked), holder);
            break;
        case ControlType::FilterPanelEx:
            control->BindCommon(ExuiCommonEvent::kWheel, controlEntry(ControlEventKind::FilterPanelValue), holder);
            break;
        case ControlType::ScrollLayoutBoxEx:
            control->BindOwn(0, controlEntry(ControlEventKind::ScrollBoxOwnEvent), holder);
            break;
        case ControlType::CalendarBoxEx:
            control->BindOwn(0, controlEntry(ControlEventKind::CalendarDateChanged), holder);
            break;
        case ControlType::TreeListEx:
            control->BindOwn(0, controlEntry(ControlEventKind::TreeListItemSelected), holder);
            control->BindOwn(6, controlEntry(ControlEventKind::TreeListItemDoubleClicked), holder);
            break;
        case ControlType::PageNavigBarEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::PageNavigBarClicked), holder);
            break;
        case ControlType::WebBrowserEx:
            // Goes straight to answerZero, so an action registered for a browser or bar chart
            // would not be found through these events.
            control->BindOwn(WebBrowserEx::kLoadFinished, answerZero, holder);
            break;
        case ControlType::BarChartEx:
            control->BindCommon(ExuiCommonEvent::kMouseEnter, answerZero, holder);
            break;
        case ControlType::GroupBoxEx:
            control->BindCommon(ExuiCommonEvent::kResized, controlEntry(ControlEventKind::GroupBoxResized), holder);
            break;
        default:
            // Window box (bound at construction), window, tab panels and the progress bar.
            break;
        }
    }
}

// Loads the layout package, builds the controls from it and only then binds their events, as there
// are no controls to go over before Build. If loading or building fails it returns false with no
// control events bound and no message box keys set up; both steps are given the error text to
// fill.
bool MainWindow::BuildFromLayout(Text* error)
{
    const std::optional<ExuiLayout> layout = MainLayoutPackage::Load(error);
    if (!layout || !Build(*layout, error)) {
        return false;
    }
    BindControlEvents();
    // The in-window message boxes ("信息框_" panels) answer Enter and Escape as clicks on their buttons.
    m_messageBoxKeys = std::make_unique<MessageBoxKeys>(*this, Text("信息框_"), [this](ExuiControl& control) {
        const ControlEventKind kind = control.Type() == ControlType::ButtonEx ? ControlEventKind::ButtonClicked
                                                                              : ControlEventKind::PictureBoxClicked;
        // This call does not come through controlEntry, so it needs its own guard. The action is
        // the one a mouse click would run, but it receives default arguments: an action on a
        // message box button must not depend on the values of the event.
        RunGuarded([&] { return ServeControlEvent(kind, &control, ControlEventArgs{}); });
    });
    GiveUntitledWindowsTheTitleOf(TopWidget());
    return true;
}

// The action is looked up by kind and sender together, so one control can have separate actions
// for, say, a key press and a focus change. The sender must be the address of the ExuiControl
// itself, since a cast from void* cannot adjust a pointer to a derived class. A pair without an
// action is answered with 0.
int32_t MainWindow::ServeControlEvent(ControlEventKind kind, void* sender, const ControlEventArgs& args)
{
    const ControlActionTable::Action* action = controlActions.Find(kind, static_cast<const ExuiControl*>(sender));
    return action ? (*action)(args) : 0;
}
