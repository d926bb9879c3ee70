/*
 * Carries a modal window through its opening: the layout is built, its controls are bound, and the
 * created event sets m_open, which the closing event clears. In between, control events are turned
 * into one argument form and looked up in m_actions by kind and sender, while server frames are
 * decoded and looked up in m_replies by type. Both paths drop what arrives while m_open is false.
 * Callbacks are bound through m_eventTarget, so the destructor can cut them off in one step, and
 * delayed calls hang on m_openingContext, which lives for one opening.
 */
#include "templates/TemplateWindow.h"

#include "common/EventTarget.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/KeyHold.h"
#include "common/exui/LabelEx.h"
#include "common/exui/MessageBox.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/WindowBoxEx.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/ServerReply.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace {

using TW = TemplateWindow;

// The control reports only four numbers, so they fill the first four slots and the rest stay 0. A
// handler reads by slot: the template editor's key handlers take the key from values[2], which is
// `c` here.
ControlEvent::Handler controlEntry(ControlEventKind kind)
{
    return [kind](void* target,
                  void* sender,
                  int32_t,
                  ExuiControl*,
                  int32_t eventNumber,
                  int32_t a,
                  int32_t b,
                  int32_t c,
                  int32_t d) {
        ControlEventArgs args;
        args.eventNumber = eventNumber;
        args.values = {a, b, c, d, 0, 0, 0, 0};
        return static_cast<TW*>(target)->ServeControlEvent(kind, sender, args);
    };
}

// Element events bring eight values and no event number, so kElement is filled in for it. For a
// click in a herb grid the editor reads values[0] as the click code, then row, column and element
// from values[1] to values[3].
ElementEvent::Handler elementEntry()
{
    return [](void* target,
              void* sender,
              int32_t,
              ExuiControl*,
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
        return static_cast<TW*>(target)->ServeControlEvent(ControlEventKind::GridElementClicked, sender, args);
    };
}

} // namespace

TemplateWindow::TemplateWindow()
    : m_eventTarget(EventTarget::Create(this))
{
    if (m_eventTarget == nullptr) {
        // Ends the process at once, without running destructors or exit handlers: every later
        // binding needs the target.
        std::_Exit(-1);
    }
}

TemplateWindow::~TemplateWindow()
{
    // No event reaches the window from here on, and a subscription still standing goes with it.
    m_eventTarget->CloseForOwnerDestruction();
    // The index is nonzero only between subscribe() and unsubscribe(), so a subscription already
    // given back is not ended twice.
    if (m_subscriptionIndex != 0 && appInstance != nullptr) {
        appInstance->UnsubscribeClientEvents(m_subscriptionIndex);
    }
    delete m_openingContext;
}

void TemplateWindow::CloseWindow()
{
    // m_open is not touched here: windowClosing() clears it when the closing event arrives.
    if (WindowBoxEx* box = Box(); box != nullptr && m_open) {
        if (QWidget* top = TopWidget()) {
            KeyHold::CloseWindow(*top);
        }
    }
}

void TemplateWindow::openOrRaise(const Text& layoutPath, const Text& cannotOpen)
{
    if (IsWindowOpen()) {
        // A window that stepped aside comes back as it was left, modal again.
        if (!TopWidget()->isVisible()) {
            TopWidget()->show();
        }
        ComeToFront();
        return;
    }
    Text error;
    if (!openWindow(layoutPath, &error)) {
        MessageBox::Show(Text("错误操作提示"), cannotOpen + Text("：") + error, Text("确认"));
    }
}

void TemplateWindow::ComeToFront()
{
    QWidget* top = TopWidget();
    if (top == nullptr || !m_open) {
        return;
    }
    top->raise();
    top->activateWindow();
    // The window manager hands it the keyboard a while later: a box opened meanwhile belongs to this window and is
    // drawn over it, not over the window that had the keyboard last.
    QApplication::setActiveWindow(top);
}

bool TemplateWindow::openWindow(const Text& layoutPath, Text* error)
{
    if (!Build(layoutPath, error)) {
        return false;
    }
    // Must come before RaiseCreated(): the created event reaches windowCreated() only through
    // these bindings, and without it m_open stays false and every control event is dropped.
    bindControls();
    QWidget* top = TopWidget();
    // Set before the window is shown, since Qt does not apply a changed modality to a visible
    // window until it is hidden and shown again.
    top->setWindowModality(Qt::ApplicationModal);
    Box()->RaiseCreated();
    // The created event has run onWindowCreated() by now, which may have closed the window or
    // shown it already. The result is true in either case: it tells only that the layout was
    // built.
    if (!Box()->IsDestroyed() && !top->isVisible()) {
        top->show();
    }
    return true;
}

void TemplateWindow::bindControls()
{
    EventTarget* holder = m_eventTarget;
    // The unchecked cast relies on the window box being the first control in the list.
    auto* box = static_cast<WindowBoxEx*>(Controls().front());
    box->BindWindow(
        ExuiWindowEvent::kCreated,
        [](void* target, void*, int32_t, ExuiControl*, uint32_t, intptr_t, intptr_t) {
            return static_cast<TW*>(target)->windowCreated();
        },
        holder);
    box->BindWindow(
        ExuiWindowEvent::kDestroyed,
        [](void* target, void*, int32_t, ExuiControl*, uint32_t, intptr_t, intptr_t) {
            return static_cast<TW*>(target)->windowClosing();
        },
        holder);
    box->BindWindow(
        ExuiWindowEvent::kResized,
        [](void* target, void*, int32_t, ExuiControl*, uint32_t, intptr_t, intptr_t) {
            auto* window = static_cast<TW*>(target);
            // m_open is set before onWindowCreated() runs, so a resize raised from inside that
            // hook still gets through, while one raised during the build does not.
            if (window->m_open) {
                window->onWindowResized();
            }
            return 0;
        },
        holder);
    // A control type without a case here gets no binding, so an action registered for it in
    // m_actions would not run.
    for (ExuiControl* control : Controls()) {
        switch (control->Type()) {
        case ControlType::LabelEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::LabelClicked), holder);
            break;
        case ControlType::ButtonEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::ButtonClicked), holder);
            break;
        case ControlType::PictureBoxEx:
            control->BindCommon(ExuiCommonEvent::kClick, controlEntry(ControlEventKind::PictureBoxClicked), holder);
            break;
        case ControlType::EditBoxEx:
            control->BindCommon(ExuiCommonEvent::kKeyDown, controlEntry(ControlEventKind::EditBoxKeyDown), holder);
            control->BindOwn(EditBoxEx::kTextChanged, controlEntry(ControlEventKind::EditBoxTextChanged), holder);
            break;
        case ControlType::AdvancedGridEx:
            control->BindElement(elementEntry(), holder);
            control->BindCommon(ExuiCommonEvent::kKeyDown, controlEntry(ControlEventKind::GridKeyDown), holder);
            control->BindOwn(
                AdvancedGridEx::kOwnItemSelected, controlEntry(ControlEventKind::GridItemSelected), holder);
            control->BindOwn(
                AdvancedGridEx::kOwnItemDoubleClicked, controlEntry(ControlEventKind::GridItemDoubleClicked), holder);
            break;
        case ControlType::ToolBarEx:
            control->BindOwn(ToolBarEx::kButtonSelected, controlEntry(ControlEventKind::ToolBarButtonSelected), holder);
            // The pointer resting on an item and leaving it.
            control->BindOwn(
                ToolBarEx::kPointerRests,
                [](void* target,
                   void* sender,
                   int32_t,
                   ExuiControl*,
                   int32_t,
                   int32_t index,
                   int32_t,
                   int32_t,
                   int32_t) {
                    // Hovering goes straight to the virtual hook and not through
                    // ServeControlEvent(), so it needs its own check of m_open.
                    auto* window = static_cast<TW*>(target);
                    if (window->m_open) {
                        window->onBarHover(static_cast<ExuiControl*>(sender), index);
                    }
                    return 0;
                },
                holder);
            control->BindOwn(
                ToolBarEx::kPointerLeaves,
                [](void* target, void* sender, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t) {
                    auto* window = static_cast<TW*>(target);
                    if (window->m_open) {
                        window->onBarHoverEnd(static_cast<ExuiControl*>(sender));
                    }
                    return 0;
                },
                holder);
            break;
        default:
            break;
        }
    }
}

int32_t TemplateWindow::windowCreated()
{
    // Each opening starts with a fresh context; deleting a null one does nothing.
    delete m_openingContext;
    m_openingContext = new QObject();
    m_open = true;
    onWindowCreated();
    return 0;
}

int32_t TemplateWindow::windowClosing()
{
    // A closing event outside an opening is ignored, so onWindowClosing() is not run for a window
    // already closed.
    if (!m_open) {
        return 0;
    }
    // The hook runs while m_open is still true and the context still exists. A call it queues with
    // PostToUiAfter() is lost, as the context is deleted right after.
    onWindowClosing();
    m_open = false;
    // Timers and queued calls of this opening go with it.
    delete m_openingContext;
    // The null pointer is what makes PostToUiAfter() drop calls until the next opening.
    m_openingContext = nullptr;
    return 0;
}

int32_t TemplateWindow::ServeControlEvent(ControlEventKind kind, void* sender, const ControlEventArgs& args)
{
    if (!m_open) {
        return 0;
    }
    // A control without an action for this kind is normal and answers 0; otherwise the action's
    // own result goes back to the control.
    const ControlActionTable::Action* action = m_actions.Find(kind, static_cast<const ExuiControl*>(sender));
    return action ? (*action)(args) : 0;
}

int32_t TemplateWindow::DispatchServerReply(const ByteBuffer& body)
{
    if (!m_open) {
        return 0;
    }
    // As in the main window: a box a handler opens is shown after it has returned.
    const MessageBox::Deferral boxesAfterTheHandler;
    // The shared pointer is held to the end of the function, so the reply outlives the handler
    // that gets it by reference.
    const std::shared_ptr<const ServerReply> reply = ReceivedReply(body);
    if (ReplyAnswersNoRequest(*reply)) {
        return 0;
    }
    if (const ReplyTable::Handler* handler = m_replies.Find(reply->type)) {
        (*handler)(*reply);
    }
    return 0;
}

void TemplateWindow::PostToUiAfter(int32_t delayMs, std::function<void()> call)
{
    // Nothing of a closed window's opening runs later.
    if (m_openingContext != nullptr) {
        // Qt drops the call if the context is destroyed first. A call queued for 500 ms and
        // followed by a close after 200 ms does not run, even if the window is open again by then,
        // because the new opening has another context.
        QTimer::singleShot(delayMs, m_openingContext, std::move(call));
    }
}

bool TemplateWindow::serverConnected()
{
    return appInstance != nullptr && appInstance->Client().IsConnected();
}

void TemplateWindow::subscribe(ConnectionEvents& subscriber, int32_t& subscriptionIndex)
{
    if (appInstance == nullptr) {
        return;
    }
    if (!serverConnected() && connectionUp == 0) {
        appInstance->ConnectServer();
    }
    // The handlers below are bound on the returned copy, not on the caller's `subscriber`.
    ConnectionEvents* copy = appInstance->SubscribeClientEvents(subscriber, subscriptionIndex);
    // Kept beside the caller's variable so that the destructor can end the subscription by itself.
    m_subscriptionIndex = subscriptionIndex;
    copy->DataReceived.Bind(
        [](void* target, void*, int32_t, uint64_t, const ByteBuffer& body, int32_t) {
            return static_cast<TW*>(target)->DispatchServerReply(body);
        },
        m_eventTarget);
    copy->Connected.Bind(
        [](void* target, void*, int32_t, uint64_t) {
            auto* window = static_cast<TW*>(target);
            if (window->m_open) {
                window->onConnected();
            }
            return 0;
        },
        m_eventTarget);
}

void TemplateWindow::unsubscribe(int32_t& subscriptionIndex)
{
    if (appInstance != nullptr) {
        appInstance->UnsubscribeClientEvents(subscriptionIndex);
    }
    // Both indexes return to 0, the mark for not subscribed, even when appInstance is null;
    // otherwise the destructor could end the same subscription again.
    subscriptionIndex = 0;
    m_subscriptionIndex = 0;
}
