#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "common/exui/ExuiWindow.h"
#include "core/ConnectionEvents.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/PressGuardHost.h"
#include "shell/api/ReplyTable.h"

#include <cstdint>
#include <functional>

class EventTarget;
class ExuiControl;
class QObject;
class ServerReply;

// What the two template windows share: built from a layout package of their own, opened modal over the window
// that opens them, one action table for their controls and one reply table, and their own subscription to the
// connection while they are open. Everything runs on the UI thread: the client's events reach it there. A press
// guard of a form of theirs watches the connection through them, with calls that go with the opening.
class TemplateWindow : public ExuiWindow, public PressGuardHost
{
public:
    TemplateWindow();
    ~TemplateWindow() override;

    // Between the created event and the closing of this opening.
    bool IsWindowOpen() const { return m_open; }
    // Closes the window as its close button does (the closing handler runs).
    void CloseWindow();
    // Raises the open window over the others and gives it the keyboard.
    void ComeToFront();

    int32_t ServeControlEvent(ControlEventKind kind, void* sender, const ControlEventArgs& args);
    // Decodes one frame and calls the handler of its type; other types (the main window's, the other template
    // window's) and frames without a type are ignored. Nothing is handled while the window is closed.
    int32_t DispatchServerReply(const ByteBuffer& body);
    const ReplyTable& Replies() const { return m_replies; }

    // --- PressGuardHost ---------------------------------------------------------------------------------------
    void PostToUiAfter(int32_t delayMs, std::function<void()> call) override;
    bool ServerConnected() const override { return serverConnected(); }
    // The registration of the subscriber copy (0: not subscribed).
    int32_t SubscriptionIndex() const { return m_subscriptionIndex; }

protected:
    // Builds the window from its layout package, binds its controls, makes it modal, raises the created event
    // and shows it. False (with the reason) when the layout cannot be built.
    bool openWindow(const Text& layoutPath, Text* error);
    // Raises the window when it is open (shown again when it stepped aside); otherwise opens it, and tells the user
    // why when it cannot ("<cannotOpen>：<reason>").
    void openOrRaise(const Text& layoutPath, const Text& cannotOpen);
    // Starts a connection only when none is up or on its way (a live connection may carry a save in flight),
    // then subscribes: replies go to DispatchServerReply, the connect event to onConnected.
    void subscribe(ConnectionEvents& subscriber, int32_t& subscriptionIndex);
    void unsubscribe(int32_t& subscriptionIndex);
    // Whether the client holds a live connection now.
    static bool serverConnected();

    virtual void onWindowCreated() = 0;
    virtual void onWindowClosing() = 0;
    virtual void onWindowResized() {}
    virtual void onConnected() {}
    // The pointer rests on item `index` of a tool bar, and leaves it.
    virtual void onBarHover(ExuiControl* /*bar*/, int32_t /*index*/) {}
    virtual void onBarHoverEnd(ExuiControl* /*bar*/) {}

    // The context of this opening's timers and queued calls: it goes when the window closes, so that nothing
    // queued acts on a closed window.
    QObject* openingContext() const { return m_openingContext; }

    ControlActionTable m_actions;
    ReplyTable m_replies;

private:
    void bindControls();
    int32_t windowCreated();
    int32_t windowClosing();

    EventTarget* m_eventTarget = nullptr;
    QObject* m_openingContext = nullptr;
    int32_t m_subscriptionIndex = 0;
    bool m_open = false;
};
