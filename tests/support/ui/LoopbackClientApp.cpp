/*
 * Stands up a ClientApplication against a given address by setting process-wide state first: the
 * server address and port, the window factory and the carrier for calls. The destructor undoes
 * this in reverse, with the event subscription going first. Because that state is global, two of
 * these objects must not overlap.
 */
#include "support/ui/LoopbackClientApp.h"

#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "shell/MainWindow.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

LoopbackClientApp::LoopbackClientApp(const LoopbackServer& server)
    : LoopbackClientApp(LoopbackServer::Address(), server.Port())
{}

LoopbackClientApp::LoopbackClientApp(const std::string& address, uint16_t port)
{
    serverAddress = Text::FromUtf8(address);
    serverPort = port;
    ClientApplication::SetEnvironment([] { return std::make_unique<MainWindow>(); },
                                      [](std::function<void()> call) {
                                          // Queued even when posted from the UI thread itself, so
                                          // the call runs on a later turn of the event loop; the
                                          // QCoreApplication must already exist.
                                          QMetaObject::invokeMethod(
                                              QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
                                      });
    m_app = std::make_unique<ClientApplication>();
    m_window = dynamic_cast<MainWindow*>(m_app->MainWindow());
}

LoopbackClientApp::~LoopbackClientApp()
{
    if (m_target) {
        m_app->UnsubscribeClientEvents(m_window->subscriptionIndex);
        m_target->CloseForOwnerDestruction();
    }
    m_app.reset();
    ClientApplication::SetEnvironment({}, {});
    // These are fixed values, not the ones found at construction.
    serverAddress = VANTIRO_SERVER_ADDRESS;
    serverPort = 20061;
}

void LoopbackClientApp::SubscribeWindow()
{
    m_target = EventTarget::Create(m_window);
    ConnectionEvents* copy = m_app->SubscribeClientEvents(m_window->eventSubscriber, m_window->subscriptionIndex);
    // The handler captures this to count frames, which is why the destructor unsubscribes and
    // closes the target before anything else. The receiver is the MainWindow pointer given to
    // EventTarget::Create.
    copy->DataReceived.Bind(
        [this](void* receiver, void* sender, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t n) {
            ++m_framesHandled;
            return static_cast<MainWindow*>(receiver)->OnClientReceive(sender, userValue, id, body, n);
        },
        m_target);
}
