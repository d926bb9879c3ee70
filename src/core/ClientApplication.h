#pragma once

#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/pack/PackClient.h"
#include "core/ApplicationBase.h"
#include "core/ConnectionEvents.h"
#include "core/MainWindowHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class ClientEventQueue;

// The application object: one per process. It owns the PACK client of the server connection, the main window
// and the windows subscribed to connection events, (re)connects the client and relays its connect, receive
// and close events to every subscriber. Everything here runs on the UI thread: the client's events arrive
// there through the executor the program entry provides.
class ClientApplication : public ObjectClass<ClientApplication, ApplicationBase>
{
public:
    // The class protocol registers and hashes this name; it stays whatever the class is called.
    static constexpr std::string_view kClassName = "rg_startup_class";

    // Posts a call to the UI thread: queued, never run before it returns, in the order of posts.
    using UiPost = std::function<void(std::function<void()>)>;

    // What the program entry provides before it creates the object: the maker of the main window, and the
    // post that carries the client's events to the UI thread. Without it the events are raised on the client's
    // I/O thread (tests only).
    static void SetEnvironment(MainWindowFactory mainWindowFactory, UiPost uiPost);

    // Construct: the client (stopped), the main window, an empty subscriber list, the client's events bound.
    ClientApplication();
    // Destroy: no relay runs from the first step on; the subscribers, the main window and the client go.
    ~ClientApplication() override;

    void CopyContent(const ClientApplication& source);
    bool ContentEquals(const ClientApplication& other) const { return this == &other; }
    void Serialize(ObjectStream& stream) const override;
    void Deserialize(ObjectStream& stream) override;

    // Records the primary screen's size, then loads the main window and runs it until it has closed.
    // Throws std::runtime_error when the window cannot be loaded. Returns 0.
    int32_t OpenMainWindow() override;

    // Drops the current connection (its close is delivered to the subscribers before this returns) and begins
    // a new one; `connectionUp` is 1 afterwards, whatever the start gave. Returns the client's start result.
    bool ConnectServer();

    // Registers a copy of `events` (a clone, with three unbound events) and returns it for the caller to bind;
    // `registration` receives a handle that stays valid whatever else subscribes or unsubscribes.
    ConnectionEvents* SubscribeClientEvents(const ConnectionEvents& events, int32_t& registration);
    // Removes the registered copy and clears `registration`; an unknown or cleared handle does nothing.
    void UnsubscribeClientEvents(int32_t& registration);
    size_t SubscriberCount() const { return subscribers.size(); }

    int32_t RelayClientConnect(void* sender, int32_t userValue, uint64_t connectionId);
    int32_t
    RelayClientReceive(void* sender, int32_t userValue, uint64_t connectionId, const ByteBuffer& body, int32_t length);
    int32_t RelayClientClose(void* sender, int32_t userValue, uint64_t connectionId, int32_t operation, int32_t error);

    PackClient& Client() { return *client; }
    MainWindowHost* MainWindow() { return mainWindow.get(); }

private:
    struct Subscriber
    {
        int32_t registration = 0;
        // Shared so that an entry removed while its event is being delivered lives until the delivery ends.
        std::shared_ptr<ConnectionEvents> events;
    };

    void BindClientEvents();
    // The order of the replies on the connection is lost (core/RequestsInFlight.h): ends it and connects again, once,
    // on the UI thread.
    void reconnectForLostOrder();
    // Runs, here and now, the client events already handed over and not yet run.
    void deliverPendingEvents();
    // Delivers through every subscriber, in order of subscription; entries added meanwhile are served in the
    // same pass, entries removed meanwhile are skipped.
    template <typename Deliver> void relayToSubscribers(Deliver deliver);

    std::shared_ptr<ClientEventQueue> m_pendingEvents;
    std::unique_ptr<PackClient> client;
    std::unique_ptr<MainWindowHost> mainWindow;
    std::vector<Subscriber> subscribers;
    EventTarget* eventTarget = nullptr;
    int32_t m_lastRegistration = 0;
    bool m_ownsRequestSink = false;
    bool m_reconnectPosted = false;
    // Read by a reconnect posted to the UI thread, which may run after this object has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
