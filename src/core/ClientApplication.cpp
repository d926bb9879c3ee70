#include "core/ClientApplication.h"

#include "common/platform/ProgramLog.h"
#include "core/AppGlobals.h"
#include "core/ClientEventQueue.h"
#include "core/RequestsInFlight.h"
#include "core/ServerMessage.h"
#include "core/ServerReply.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

struct Environment
{
    MainWindowFactory mainWindowFactory;
    ClientApplication::UiPost uiPost;
};

Environment& environment()
{
    static Environment value;
    return value;
}

} // namespace

void ClientApplication::SetEnvironment(MainWindowFactory mainWindowFactory, UiPost uiPost)
{
    environment() = Environment{std::move(mainWindowFactory), std::move(uiPost)};
}

ClientApplication::ClientApplication()
    : m_pendingEvents(std::make_shared<ClientEventQueue>())
{
    // The first start-up object is the application's; a default one made for a copy or reset must not take
    // its place.
    if (appInstance == nullptr) {
        appInstance = this;
    }

    PackClient::Executor executor;
    if (const UiPost& ui = environment().uiPost) {
        executor = [queue = m_pendingEvents, ui](std::function<void(size_t)> deliver, size_t count) {
            ClientEventQueue::Push(queue, ui, std::move(deliver), count);
        };
    }
    client = std::make_unique<PackClient>(std::move(executor));
    if (environment().mainWindowFactory) {
        mainWindow = environment().mainWindowFactory();
    }
    BindClientEvents();

    if (appInstance == this) {
        SetRequestSink(
            [sender = client.get()](const ByteBuffer& body) { return sender->Send(body.Data(), body.Size(), 0); });
        m_ownsRequestSink = true;
        RequestsInFlight::OnTheConnection().OnOrderLost([this] { reconnectForLostOrder(); });
    }
}

ClientApplication::~ClientApplication()
{
    flags |= kDestructionBegun;
    // From here on the client's events reach no relay.
    eventTarget->CloseForOwnerDestruction();
    if (m_ownsRequestSink) {
        RequestsInFlight::OnTheConnection().OnOrderLost(nullptr);
        SetRequestSink(nullptr);
    }
    *m_alive = false;
    subscribers.clear();
    mainWindow.reset();
    client.reset();
    if (appInstance == this) {
        appInstance = nullptr;
    }
}

void ClientApplication::BindClientEvents()
{
    eventTarget = EventTarget::Create(this);
    if (eventTarget == nullptr) {
        std::_Exit(-1);
    }
    client->connected.Bind(
        [](void* target, void* sender, int32_t userValue, uint64_t id) {
            return static_cast<ClientApplication*>(target)->RelayClientConnect(sender, userValue, id);
        },
        eventTarget);
    client->received.Bind(
        [](void* target, void* sender, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t length) {
            return static_cast<ClientApplication*>(target)->RelayClientReceive(sender, userValue, id, body, length);
        },
        eventTarget);
    client->closed.Bind(
        [](void* target, void* sender, int32_t userValue, uint64_t id, int32_t operation, int32_t error) {
            return static_cast<ClientApplication*>(target)->RelayClientClose(sender, userValue, id, operation, error);
        },
        eventTarget);
}

void ClientApplication::CopyContent(const ClientApplication& source)
{
    CopyHeaderFrom(source);
    if (mainWindow && source.mainWindow) {
        mainWindow->WindowObject().Assign(source.mainWindow->WindowObject());
    }
    // The client is not shared between two objects: each keeps its own connection.
    if (&source.subscribers != &subscribers) {
        subscribers.clear();
        for (const Subscriber& entry : source.subscribers) {
            subscribers.push_back({entry.registration, entry.events->CloneObject()});
        }
        m_lastRegistration = source.m_lastRegistration;
    }
}

void ClientApplication::Serialize(ObjectStream& stream) const
{
    if (mainWindow) {
        mainWindow->WindowObject().Serialize(stream);
    }
}

void ClientApplication::Deserialize(ObjectStream& stream)
{
    if (mainWindow) {
        mainWindow->WindowObject().Deserialize(stream);
    }
}

int32_t ClientApplication::OpenMainWindow()
{
    if (!mainWindow) {
        throw std::runtime_error("no main window");
    }
    const MainWindowHost::ScreenSize screen = mainWindow->PrimaryScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
    Text error;
    if (!mainWindow->RunMainWindow(&error)) {
        throw std::runtime_error(error.ToUtf8());
    }
    return 0;
}

bool ClientApplication::ConnectServer()
{
    client->Stop();
    // Stop has handed over the old connection's close; deliver it now, so that its clearing of the flag comes
    // before the new connection sets it.
    deliverPendingEvents();
    // Whatever the old connection still had on its way is never answered on the new one, even where its close was
    // not seen (a connection that never came up).
    if (m_ownsRequestSink) {
        RequestsInFlight::OnTheConnection().ConnectionEnded();
    }
    m_reconnectPosted = false;
    const bool started = client->Start(serverAddress, serverPort);
    // A start that cannot even begin (an address that is not one) raises no close: leave the flag down so that
    // the watchdog shows the banner and tries again, instead of believing a connection is on its way.
    connectionUp = started ? 1 : 0;
    return started;
}

void ClientApplication::deliverPendingEvents()
{
    while (m_pendingEvents->RunNext()) {
    }
}

ConnectionEvents* ClientApplication::SubscribeClientEvents(const ConnectionEvents& events, int32_t& registration)
{
    // Handles are never reused (0 means none), so a stale one can never remove another window's entry.
    if (m_lastRegistration == INT32_MAX) {
        m_lastRegistration = 0;
    }
    Subscriber entry{++m_lastRegistration, std::shared_ptr<ConnectionEvents>(events.CloneObject())};
    ConnectionEvents* copy = entry.events.get();
    subscribers.push_back(std::move(entry));
    registration = m_lastRegistration;
    return copy;
}

void ClientApplication::UnsubscribeClientEvents(int32_t& registration)
{
    for (auto it = subscribers.begin(); it != subscribers.end(); ++it) {
        if (it->registration == registration) {
            subscribers.erase(it);
            break;
        }
    }
    if (subscribers.empty()) {
        subscribers.shrink_to_fit();
    }
    registration = 0;
}

template <typename Deliver> void ClientApplication::relayToSubscribers(Deliver deliver)
{
    // Registrations grow with each subscription and the list keeps subscription order, so "the first entry
    // registered after the last one served" walks the list safely while handlers change it.
    int32_t lastServed = 0;
    for (;;) {
        std::shared_ptr<ConnectionEvents> next;
        for (const Subscriber& entry : subscribers) {
            if (entry.registration > lastServed) {
                next = entry.events;
                lastServed = entry.registration;
                break;
            }
        }
        if (!next) {
            return;
        }
        deliver(*next);
    }
}

int32_t ClientApplication::RelayClientConnect(void* sender, int32_t /*userValue*/, uint64_t connectionId)
{
    if (sender != client.get()) {
        return 0;
    }
    // What was kept for a connection made again leaves before anything the windows send on their connect.
    if (m_ownsRequestSink) {
        RequestsInFlight::OnTheConnection().ConnectionMade();
    }
    relayToSubscribers([&](ConnectionEvents& entry) { entry.Connected.Deliver(&entry, connectionId); });
    return 0;
}

int32_t ClientApplication::RelayClientReceive(
    void* sender, int32_t /*userValue*/, uint64_t connectionId, const ByteBuffer& body, int32_t length)
{
    if (sender != client.get()) {
        return 0;
    }
    // Paired with its request once, whichever window reads it.
    const ReceivedReplyScope received(body);
    relayToSubscribers(
        [&](ConnectionEvents& entry) { entry.DataReceived.Deliver(&entry, connectionId, body, length); });
    // A frame that cannot be read may have been the reply a request waits for: the replies after it could then be
    // paired with the wrong requests.
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    if (m_ownsRequestSink && !ReplyReadable(*ReceivedReply(body)) && inFlight.AwaitsReply()) {
        ProgramLog::Write("connection: a frame that cannot be read came while replies were awaited");
        inFlight.LoseOrder();
    }
    return 0;
}

void ClientApplication::reconnectForLostOrder()
{
    const UiPost& ui = environment().uiPost;
    if (!ui || m_reconnectPosted) {
        return;
    }
    m_reconnectPosted = true;
    ProgramLog::Write("connection: the order of the replies is lost; connecting again");
    // After the event or the check that lost it has returned: a reconnect delivers the old connection's close to
    // every window, which must not run inside one of their handlers.
    ui([this, alive = std::weak_ptr<bool>(m_alive)] {
        const std::shared_ptr<bool> stillHere = alive.lock();
        if (!stillHere || !*stillHere || !m_reconnectPosted) {
            return;
        }
        ConnectServer();
    });
}

int32_t ClientApplication::RelayClientClose(
    void* sender, int32_t /*userValue*/, uint64_t connectionId, int32_t operation, int32_t error)
{
    if (sender != client.get()) {
        return 0;
    }
    connectionUp = 0;
    // Nothing on its way on this connection is answered now.
    RequestsInFlight::OnTheConnection().ConnectionEnded();
    relayToSubscribers(
        [&](ConnectionEvents& entry) { entry.Disconnected.Deliver(&entry, connectionId, operation, error); });
    return 0;
}
