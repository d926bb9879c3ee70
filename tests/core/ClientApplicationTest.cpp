/*
 * Drives a real ClientApplication against a loopback server and checks how it connects, relays
 * connection events, pairs replies with requests and recovers from errors. The test body runs on
 * its own thread, while work on the application is handed to a TaskLoop that plays the UI thread.
 * Subscriber objects register with the application and log the events relayed to them, and the
 * tests wait on those logs or on the server's counters instead of sleeping. The server address,
 * the port, the connection flag and the screen size are process-wide globals, so the fixture sets
 * up what a test needs and puts the initial values back afterwards.
 */
#include "core/ClientApplication.h"

#include "common/EventTarget.h"
#include "common/JsonObject.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "support/LoopbackServer.h"
#include "support/RandomFrames.h"
#include "support/TaskLoop.h"
#include "support/TestFrames.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The main window as the start-up object sees it, without a window: records what it is asked to do.
class StandInWindow : public ObjectClass<StandInWindow>, public MainWindowHost
{
public:
    static constexpr std::string_view kClassName = "StandInWindow";

    // Copies the object header alone; runs and screenSeenWhileRunning stay those of the target.
    // Equality below is identity, so even a fresh copy does not equal its source.
    void CopyContent(const StandInWindow& source) { CopyHeaderFrom(source); }
    bool ContentEquals(const StandInWindow& other) const { return this == &other; }

    ScreenSize PrimaryScreenSize() const override { return {1920, 1080}; }
    bool RunMainWindow(Text* error) override
    {
        ++runs;
        // Reads the globals from inside the run. The values are right only if the application
        // stored the screen size before it started the window, which is the order the test of
        // OpenMainWindow checks.
        screenSeenWhileRunning = {screenWidth, screenHeight};
        // A failed load is reported by the return value together with a text in error;
        // OpenMainWindow is expected to turn it into a std::runtime_error.
        if (!loads) {
            *error = "layout missing";
        }
        return loads;
    }
    ObjectBase& WindowObject() override { return *this; }
    const ObjectBase& WindowObject() const override { return *this; }

    // Static, so a test can set it without holding the window that the application got from the
    // factory. It outlives a test, hence SetUp sets it back to true.
    static inline bool loads = true;
    int runs = 0;
    ScreenSize screenSeenWhileRunning;
};

// A window's connection-event object registered with the start-up object: records the relayed events.
class Subscriber
{
public:
    enum class Kind
    {
        Connected,
        Received,
        Closed,
    };
    // One log entry for all three kinds. The json and answers fields are filled for Received and
    // errorCode for Closed; elsewhere they keep their empty or zero values. The thread is the one
    // the handler ran on, for comparison with the UI thread.
    struct Event
    {
        Kind kind;
        uint64_t connection = 0;
        std::string json;
        int32_t errorCode = 0;
        std::thread::id thread;
        // The record of the request a received reply answers, as this subscriber reads it; empty when it answers
        // none.
        std::optional<std::string> answers;
    };

    // The target carries the address of this object, and the handlers cast it back to a
    // Subscriber. That is why copying is deleted and why the destructor closes the target before
    // the object goes away.
    Subscriber()
        : m_target(EventTarget::Create(this))
    {}
    ~Subscriber() { m_target->CloseForOwnerDestruction(); }
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Registers with `app` and binds the registered copy; on the UI thread.
    void Subscribe(ClientApplication& app)
    {
        // The call fills registration, the number needed later to unsubscribe. The handlers go on
        // the returned copy, so m_events itself stays without any.
        ConnectionEvents* copy = app.SubscribeClientEvents(m_events, registration);
        copy->Connected.Bind(
            [](void* target, void*, int32_t, uint64_t id) {
                static_cast<Subscriber*>(target)->record({Kind::Connected, id, {}, 0, std::this_thread::get_id(), {}});
                return 0;
            },
            m_target);
        copy->DataReceived.Bind(
            [](void* target, void*, int32_t, uint64_t id, const ByteBuffer& body, int32_t) {
                // The pairing is read while the event is being handled, and the record is copied
                // out as a string, so the log entry does not depend on the reply object
                // afterwards. A reply without a request leaves answers empty.
                const std::shared_ptr<const ServerReply> reply = ReceivedReply(body);
                std::optional<std::string> answers;
                if (reply->request) {
                    answers = reply->request->record.ToUtf8();
                }
                static_cast<Subscriber*>(target)->record(
                    {Kind::Received, id, Text::FromUtf16Bytes(body).ToUtf8(), 0, std::this_thread::get_id(), answers});
                return 0;
            },
            m_target);
        copy->Disconnected.Bind(
            [](void* target, void*, int32_t, uint64_t id, int32_t, int32_t error) {
                static_cast<Subscriber*>(target)->record({Kind::Closed, id, {}, error, std::this_thread::get_id(), {}});
                return 0;
            },
            m_target);
    }

    // Runs inside every handler after the event is recorded.
    std::function<void(const Event&)> hook;

    // The count is the total since the subscriber was made, not the number of new events: after
    // one reconnect a test waits for Connected with 2. Returns false when the timeout passes
    // first.
    bool WaitFor(Kind kind, size_t count = 1, std::chrono::milliseconds timeout = 5000ms)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return countLocked(kind) >= count; });
    }
    size_t Count(Kind kind)
    {
        std::lock_guard lock(m_mutex);
        return countLocked(kind);
    }
    // Returns a copy taken under the lock, so a test can walk through it while the UI thread goes
    // on recording.
    std::vector<Event> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::vector<std::string> Bodies()
    {
        std::vector<std::string> out;
        for (const Event& event : Events()) {
            if (event.kind == Kind::Received) {
                out.push_back(event.json);
            }
        }
        return out;
    }

    int32_t registration = 0;

private:
    // The caller must hold m_mutex. It does not lock by itself because WaitFor calls it from the
    // wait predicate, where the mutex is already held.
    size_t countLocked(Kind kind) const
    {
        size_t n = 0;
        for (const Event& event : m_log) {
            n += event.kind == kind ? 1 : 0;
        }
        return n;
    }
    // The lock ends before the hook runs. A hook may call ConnectServer, which can deliver further
    // events to this same subscriber before it returns; record then runs again inside itself and
    // would block on the mutex if it were still held. The hook gets the local event and not the
    // log entry, which such a nested call could move when the vector grows.
    void record(Event event)
    {
        {
            std::lock_guard lock(m_mutex);
            m_log.push_back(event);
        }
        m_changed.notify_all();
        if (hook) {
            hook(event);
        }
    }

    ConnectionEvents m_events;
    EventTarget* m_target;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_log;
};

using Kind = Subscriber::Kind;

// The exact text matters, key order included, because the test compares the frame byte by byte and
// not as parsed JSON.
std::string versionJson()
{
    return R"({"number":"1.0.0.22","type":"version"})";
}

// Owns the server, the UI loop and the application for one test. The server and the loop live as
// long as the fixture, while SetUp and TearDown make and end the application; a test that calls
// them again in a loop therefore keeps the server with its connection and frame counts.
class StartupObject : public testing::Test
{
protected:
    void SetUp() override
    {
        serverAddress = LoopbackServer::Address();
        serverPort = server.Port();
        StandInWindow::loads = true;
        // The window factory and the executor are in place before the application is constructed,
        // and the construction itself runs on the UI thread.
        ClientApplication::SetEnvironment([] { return std::make_unique<StandInWindow>(); }, ui.Executor());
        ASSERT_TRUE(ui.Run([this] { app = std::make_unique<ClientApplication>(); }));
    }
    void TearDown() override
    {
        // Everything of the start-up object happens on the UI thread, its end included.
        EXPECT_TRUE(ui.Run([this] { app.reset(); }));
        // The environment is cleared once the application is gone. The globals after it outlive
        // the fixture, so they go back to their initial values for whatever runs next in the same
        // process.
        ClientApplication::SetEnvironment({}, {});
        serverAddress = VANTIRO_SERVER_ADDRESS;
        serverPort = 20061;
        connectionUp = 0;
        screenWidth = 0;
        screenHeight = 0;
    }

    // Runs the call on the UI thread and returns once it has finished; callers rely on this when
    // they capture locals by reference and read the results on the next line.
    void onUi(std::function<void()> call) { ASSERT_TRUE(ui.Run(std::move(call))); }
    void connect()
    {
        onUi([this] { app->ConnectServer(); });
    }
    void subscribe(Subscriber& subscriber)
    {
        onUi([&] { subscriber.Subscribe(*app); });
    }
    // Connects with `subscriber` registered and waits for the server to take the connection.
    void connectWith(Subscriber& subscriber)
    {
        subscribe(subscriber);
        connect();
        // The client's connect event and the server's accept happen independently, so both are
        // awaited. The server counts connections over its whole life, so with an earlier
        // connection the second wait is met at once, and tests that reuse the server wait for a
        // higher count themselves.
        ASSERT_TRUE(subscriber.WaitFor(Kind::Connected));
        ASSERT_TRUE(server.WaitForConnections(1));
    }

    LoopbackServer server;
    TaskLoop ui;
    std::unique_ptr<ClientApplication> app;
};

} // namespace

TEST_F(StartupObject, OnConnectTheVersionRequestGoesOutAsExactlyOneFrame)
{
    Subscriber window;
    // The main window answers every connect with the version request.
    window.hook = [](const Subscriber::Event& event) {
        if (event.kind == Kind::Connected) {
            Request_version();
        }
    };
    connectWith(window);
    const auto frame = server.WaitForFrame(0);
    ASSERT_TRUE(frame.has_value());
    // The header is the body length in bytes, lowest byte first, with a zero flag. The JSON has 38
    // characters, which make 76 bytes in UTF-16, or 0x4c.
    std::vector<uint8_t> expected = {0x4c, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> body = Utf8ToUtf16Le(versionJson());
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(frame->raw, expected);

    // A later request is the second frame: nothing else went out before it.
    onUi([] { Request_outpatient_1001(); });
    const auto next = server.WaitForFrame(1);
    ASSERT_TRUE(next.has_value());
    JsonObject message;
    ASSERT_TRUE(message.Parse(next->json));
    EXPECT_EQ(message.GetString("type"), Text("outpatient_1001"));
    EXPECT_EQ(server.FrameCount(), 2u);
}

TEST_F(StartupObject, EventsReachSubscribersOnTheUiThread)
{
    Subscriber window;
    connectWith(window);
    ASSERT_TRUE(server.SendJson(R"({"type":"logon","state":"1"})"));
    ASSERT_TRUE(window.WaitFor(Kind::Received));
    server.Drop();
    ASSERT_TRUE(window.WaitFor(Kind::Closed));
    // The log holds one event of each kind here, so the connect, receive and close handlers are
    // all checked for their thread.
    for (const Subscriber::Event& event : window.Events()) {
        EXPECT_EQ(event.thread, ui.ThreadId());
    }
}

TEST_F(StartupObject, SplitMergedAndByteByByteFramesArriveWhole)
{
    const std::vector<std::string> replies = {
        R"({"state":"1","type":"outpatient_1001","data":"{\"name\":\"张三\"}|{\"name\":\"李四\"}"})",
        R"({"type":"version","number":"1.0.0.23"})",
        R"({"state":"0","type":"outpatient_8003"})",
    };
    std::vector<uint8_t> all;
    for (const std::string& reply : replies) {
        const std::vector<uint8_t> frame = FrameFromJson(reply);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    struct Case
    {
        const char* name;
        std::vector<std::vector<uint8_t>> writes;
    };
    std::vector<Case> cases;
    cases.push_back({"merged in one write", {all}});
    // The header takes 4 bytes, so the first write ends in the middle of it. The second brings the
    // other 2 header bytes and 27 body bytes, which is 13 UTF-16 units and half of the next one.
    // The receiver thus has to keep both an unfinished header and an unfinished character between
    // reads.
    cases.push_back({"split inside the header and the body",
                     {std::vector<uint8_t>(all.begin(), all.begin() + 2),
                      std::vector<uint8_t>(all.begin() + 2, all.begin() + 31),
                      std::vector<uint8_t>(all.begin() + 31, all.end())}});
    Case bytes{"byte by byte", {}};
    for (uint8_t byte : all) {
        bytes.writes.push_back({byte});
    }
    cases.push_back(bytes);

    Subscriber window;
    connectWith(window);
    size_t expectedCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<uint8_t>& write : c.writes) {
            ASSERT_TRUE(server.SendRaw(write));
        }
        // The cases share one connection and one subscriber, so the awaited total grows: 3, 6,
        // then 9. The comparison below takes just the last three bodies, those of the current
        // case.
        expectedCount += replies.size();
        ASSERT_TRUE(window.WaitFor(Kind::Received, expectedCount));
        const std::vector<std::string> bodies = window.Bodies();
        EXPECT_EQ(std::vector<std::string>(bodies.end() - static_cast<std::ptrdiff_t>(replies.size()), bodies.end()),
                  replies);
    }
    EXPECT_EQ(window.Count(Kind::Closed), 0u);
}

TEST_F(StartupObject, AFramingErrorClosesTheConnectionAndTheCloseReachesSubscribers)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t error;
    };
    const Case cases[] = {
        {"flag not 0", FrameHeader(4, 1), PackClient::kErrorBadFlag},
        {"length above the maximum", FrameHeader(0x40001), PackClient::kErrorTooLong},
    };
    size_t connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A framing error ends the connection, so each case starts with a new application. The
        // server is kept, which is why its connection count is carried through the loop and
        // reaches 1, then 2.
        TearDown();
        SetUp();
        Subscriber window;
        connectWith(window);
        ASSERT_TRUE(server.WaitForConnections(++connections));
        // The flag is checked before the bad bytes go out, so the 0 at the end is shown to come
        // from the close and not from a flag that was never set.
        EXPECT_EQ(connectionUp.load(), 1);
        ASSERT_TRUE(server.SendRaw(c.bytes));
        ASSERT_TRUE(window.WaitFor(Kind::Closed));
        EXPECT_EQ(window.Events().back().errorCode, c.error);
        EXPECT_EQ(window.Count(Kind::Received), 0u);
        EXPECT_EQ(connectionUp.load(), 0);
    }
}

TEST_F(StartupObject, AStartThatCannotBeginLeavesTheConnectionFlagDown)
{
    serverAddress = Text("not an address");
    // Starts as true so that the check below can pass only if ConnectServer really ran and
    // returned false.
    bool started = true;
    onUi([&] { started = app->ConnectServer(); });
    EXPECT_FALSE(started);
    EXPECT_EQ(connectionUp.load(), 0);
}

// The flag falls to 0 with the close and is back at 1 when ConnectServer returns, before the new
// connect event is awaited. The second connection must carry another id, so that a handler can
// tell its events from those of the first.
TEST_F(StartupObject, ADroppedConnectionThenConnectServerGivesCloseThenConnect)
{
    Subscriber window;
    connectWith(window);
    server.Drop();
    ASSERT_TRUE(window.WaitFor(Kind::Closed));
    EXPECT_EQ(connectionUp.load(), 0);
    connect();
    EXPECT_EQ(connectionUp.load(), 1);
    ASSERT_TRUE(window.WaitFor(Kind::Connected, 2));
    ASSERT_TRUE(server.WaitForConnections(2));
    const std::vector<Subscriber::Event> events = window.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::Connected);
    EXPECT_EQ(events[1].kind, Kind::Closed);
    EXPECT_EQ(events[2].kind, Kind::Connected);
    EXPECT_NE(events[2].connection, events[0].connection);
}

TEST_F(StartupObject, ReconnectingDeliversTheOldCloseBeforeTheFlagIsSetForTheNewConnection)
{
    Subscriber window;
    connectWith(window);
    size_t closesWhenConnectServerReturned = 0;
    // The closes are counted in the same UI task as the call, so the old close must have been
    // delivered inside ConnectServer. Had it been queued for later, the count would be 0 here, and
    // the late close could clear the flag that already stands for the new connection.
    onUi([&] {
        app->ConnectServer();
        closesWhenConnectServerReturned = window.Count(Kind::Closed);
    });
    EXPECT_EQ(closesWhenConnectServerReturned, 1u);
    ASSERT_TRUE(window.WaitFor(Kind::Connected, 2));
    // Lets the UI thread finish what is queued, so that a second or late close would have arrived
    // before the checks below.
    ASSERT_TRUE(ui.Drain());
    // No late close of the old connection clears the flag of the new one.
    EXPECT_EQ(connectionUp.load(), 1);
    EXPECT_EQ(window.Count(Kind::Closed), 1u);
    EXPECT_TRUE(server.WaitForClosed(0));
}

TEST_F(StartupObject, AReconnectFromAReplysHandlerDeliversTheRestOfTheOldConnectionFirst)
{
    Subscriber window;
    bool reconnected = false;
    window.hook = [&](const Subscriber::Event& event) {
        // The guard limits this to one reconnect. ConnectServer delivers the remaining replies
        // from within this handler, and without the guard each of them would reconnect again.
        if (event.kind == Kind::Received && !reconnected) {
            reconnected = true;
            app->ConnectServer();
        }
    };
    connectWith(window);
    // Three replies in one send: read together and handed over together, the reconnect comes in the first one's
    // handler while the other two still wait.
    std::vector<uint8_t> stream;
    for (const char* json :
         {R"({"type":"logon","n":"1"})", R"({"type":"logon","n":"2"})", R"({"type":"logon","n":"3"})"}) {
        const std::vector<uint8_t> frame = FrameFromJson(json);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(server.SendRaw(stream));
    ASSERT_TRUE(window.WaitFor(Kind::Connected, 2));
    ASSERT_TRUE(ui.Drain());
    const std::vector<Subscriber::Event> events = window.Events();
    std::vector<Kind> kinds;
    for (const Subscriber::Event& event : events) {
        kinds.push_back(event.kind);
    }
    const std::vector<Kind> expected{
        Kind::Connected, Kind::Received, Kind::Received, Kind::Received, Kind::Closed, Kind::Connected};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(window.Bodies(),
              (std::vector<std::string>{
                  R"({"type":"logon","n":"1"})", R"({"type":"logon","n":"2"})", R"({"type":"logon","n":"3"})"}));
    // Entries 1 to 4 are the three replies and the close, all under the id of the first
    // connection. Entry 5 is the new connect and must have a different id.
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(events[i].connection, events[0].connection) << i;
    }
    EXPECT_NE(events[5].connection, events[0].connection);
    EXPECT_EQ(connectionUp.load(), 1);
}

TEST_F(StartupObject, AFailedAttemptReadsConnectedUntilItsCloseArrives)
{
    uint16_t deadPort = 0;
    {
        // Opens a server just to obtain a port and ends it with the scope, so the port is left
        // with no listener and the attempt fails after it has started.
        LoopbackServer gone;
        deadPort = gone.Port();
    }
    serverPort = deadPort;
    Subscriber window;
    subscribe(window);
    // Begins at -1, which is neither flag value. The flag is read in the same UI task as
    // ConnectServer, before a close queued on that thread could run, so 1 shows that an attempt
    // under way already counts as up.
    int32_t flagRightAfter = -1;
    onUi([&] {
        app->ConnectServer();
        flagRightAfter = connectionUp;
    });
    EXPECT_EQ(flagRightAfter, 1);
    ASSERT_TRUE(window.WaitFor(Kind::Closed));
    ASSERT_TRUE(ui.Drain());
    EXPECT_EQ(connectionUp.load(), 0);
    EXPECT_EQ(window.Count(Kind::Connected), 0u);
}

TEST_F(StartupObject, ACloseClearsTheFlagWithNoSubscriber)
{
    connect();
    ASSERT_TRUE(server.WaitForConnections(1));
    ASSERT_TRUE(server.SendJson(R"({"type":"logon"})"));
    server.Drop();
    // The close is the client's last event of the connection; once the UI thread has run it the flag is 0.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // With no subscriber there is no event to wait for, so the loop polls the flag and runs the UI
    // queue in between. The deadline ends a hang, and the check after the loop then reports it.
    while (connectionUp.load() != 0 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(ui.Drain());
        std::this_thread::yield();
    }
    EXPECT_EQ(connectionUp.load(), 0);
}

TEST_F(StartupObject, TwoSubscribersReceiveEveryFrameInOrderUntilOneUnsubscribes)
{
    Subscriber mainWindow;
    Subscriber templateManager;
    // Both register before the connection is made, so neither can miss a frame of the series.
    subscribe(mainWindow);
    connectWith(templateManager);
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back(R"({"type":"outpatient_9000","i":")" + std::to_string(i) + R"("})");
        ASSERT_TRUE(server.SendJson(sent.back()));
    }
    ASSERT_TRUE(mainWindow.WaitFor(Kind::Received, 20));
    ASSERT_TRUE(templateManager.WaitFor(Kind::Received, 20));
    EXPECT_EQ(mainWindow.Bodies(), sent);
    EXPECT_EQ(templateManager.Bodies(), sent);

    onUi([&] { app->UnsubscribeClientEvents(templateManager.registration); });
    ASSERT_TRUE(server.SendJson(R"({"type":"version"})"));
    // The main window receiving frame 21 shows that the frame was relayed. Draining the UI thread
    // then gives a wrong delivery to the other subscriber time to appear before its count is
    // checked.
    ASSERT_TRUE(mainWindow.WaitFor(Kind::Received, 21));
    ASSERT_TRUE(ui.Drain());
    EXPECT_EQ(templateManager.Count(Kind::Received), 20u);
}

// Every window reads each reply paired once with the request it answers: the oldest of its type on its way. A
// dropped connection leaves nothing for a reply of the next connection to answer.
TEST_F(StartupObject, EverySubscriberReadsAReplyPairedOnceWithTheRequestItAnswers)
{
    Subscriber mainWindow;
    Subscriber templateManager;
    subscribe(mainWindow);
    connectWith(templateManager);
    onUi([] {
        for (const char* record : {"MZ-1", "MZ-2"}) {
            Request_outpatient_2002(Text(record), Text(), Text(), Text(), Text(), Text(), Text(), Text(), Text());
        }
    });
    // Frame indices start at 0, so this waits for the second request. Both must be out before the
    // replies are sent, or a reply could come while its request is not yet waiting.
    ASSERT_TRUE(server.WaitForFrame(1).has_value());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_2002","state":"1"})"));
    }
    ASSERT_TRUE(mainWindow.WaitFor(Kind::Received, 3));
    ASSERT_TRUE(templateManager.WaitFor(Kind::Received, 3));
    for (Subscriber* window : {&mainWindow, &templateManager}) {
        std::vector<std::optional<std::string>> answered;
        for (const Subscriber::Event& event : window->Events()) {
            if (event.kind == Kind::Received) {
                answered.push_back(event.answers);
            }
        }
        // Replies are paired in the order of the requests: the first gets MZ-1, the second MZ-2,
        // and the third finds nothing left. Both windows read the same result, so reading a reply
        // in one does not use up the request for the other.
        EXPECT_EQ(answered, (std::vector<std::optional<std::string>>{"MZ-1", "MZ-2", std::nullopt}));
    }

    onUi([] { Request_outpatient_2002(Text("MZ-3"), Text(), Text(), Text(), Text(), Text(), Text(), Text(), Text()); });
    ASSERT_TRUE(server.WaitForFrame(2).has_value());
    server.Drop();
    ASSERT_TRUE(mainWindow.WaitFor(Kind::Closed));
    connect();
    ASSERT_TRUE(mainWindow.WaitFor(Kind::Connected, 2));
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_2002","state":"1"})"));
    // The total is 4: three replies from the first connection and this one. MZ-3 was sent but not
    // answered before the drop, and it must not be taken by a reply of the new connection.
    ASSERT_TRUE(mainWindow.WaitFor(Kind::Received, 4));
    EXPECT_FALSE(mainWindow.Events().back().answers.has_value())
        << "a reply on the new connection answered a request of the dropped one";
}

// A frame that cannot be read may be the reply a request awaits: the replies after it could then answer the wrong
// requests, so the connection is ended and made again. A look-up or search on its way is asked again on the new
// connection; a storing request is not. With nothing on its way the connection stays.
TEST_F(StartupObject, AnUnreadableFrameEndsTheConnectionOnlyWhileAReplyIsAwaited)
{
    struct Case
    {
        const char* name;
        std::function<void()> send;
        // Frames the case sends before the unreadable one.
        size_t sent;
        bool madeAgain;
        // Frames asked again on the new connection.
        size_t askedAgain;
    };
    const Case cases[] = {
        {"a settlement on its way",
         [] { Request_outpatient_2002(Text("MZ-1"), Text(), Text(), Text(), Text(), Text(), Text(), Text(), Text()); },
         1,
         true,
         0},
        {"a search on its way", [] { Request_outpatient_6003(Text("gc")); }, 1, true, 1},
        {"a sheet look-up on its way", [] { Request_outpatient_2001(Text("MZ-1")); }, 1, true, 1},
        {"nothing on its way", [] {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a desk of its own: nothing of the case before is on its way or on its way to close.
        TearDown();
        SetUp();
        Subscriber window;
        // The server outlives the cases, so its connections and frames are counted from here. A
        // case that is made again ends at connections + 2, the other at connections + 1.
        const size_t connections = server.ConnectionCount();
        connectWith(window);
        ASSERT_TRUE(server.WaitForConnections(connections + 1));
        const size_t frames = server.FrameCount();
        onUi(c.send);
        ASSERT_TRUE(server.WaitForFrameCount(frames + c.sent));
        // The framing is intact and only the JSON inside cannot be parsed. This is not the framing
        // error tested earlier, which closes the connection whether or not a reply is awaited.
        ASSERT_TRUE(server.SendJson("无法读取 {"));
        // Where the desk ends the connection, it may do so before this reply reaches it.
        const bool replySent = server.SendJson(R"({"type":"outpatient_2002","state":"1"})");
        if (c.madeAgain) {
            ASSERT_TRUE(window.WaitFor(Kind::Connected, 2)) << "the connection was not made again";
            ASSERT_TRUE(server.WaitForConnections(connections + 2));
            EXPECT_EQ(window.Count(Kind::Closed), 1u);
            // For the search this is one frame sent and one asked again, so frames + 2. For the
            // settlement it stays at frames + 1, and the exact count after the next request is
            // where a repeated settlement would matter.
            ASSERT_TRUE(server.WaitForFrameCount(frames + c.sent + c.askedAgain));
        } else {
            ASSERT_TRUE(replySent);
            // With nothing awaited the unreadable frame is relayed too, so it and the reply after
            // it make two received events.
            ASSERT_TRUE(window.WaitFor(Kind::Received, 2));
        }
        for (const Subscriber::Event& event : window.Events()) {
            EXPECT_FALSE(event.answers.has_value()) << "a reply after the unreadable frame was paired by the order";
        }
        if (c.madeAgain) {
            // How many replies of the old connection got through depends on timing, so the number
            // is taken as found and the next wait asks for one more.
            const size_t received = window.Count(Kind::Received);
            // On the new connection the order is whole again: a settlement gets its own reply.
            onUi([] {
                Request_outpatient_2002(Text("MZ-2"), Text(), Text(), Text(), Text(), Text(), Text(), Text(), Text());
            });
            ASSERT_TRUE(server.WaitForFrameCount(frames + c.sent + c.askedAgain + 1));
            ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_2002","state":"1"})"));
            ASSERT_TRUE(window.WaitFor(Kind::Received, received + 1));
            EXPECT_EQ(window.Events().back().answers, std::optional<std::string>("MZ-2"));
        } else {
            EXPECT_EQ(window.Count(Kind::Closed), 0u);
            EXPECT_EQ(server.ConnectionCount(), connections + 1);
        }
        // The window is local to this pass of the loop, so it is unregistered before it goes out
        // of scope and before the next TearDown ends the application.
        onUi([&] { app->UnsubscribeClientEvents(window.registration); });
    }
}

TEST_F(StartupObject, RegistrationsStayValidInAnyOrderAndUnsubscribingTwiceDoesNoHarm)
{
    Subscriber first;
    Subscriber second;
    Subscriber third;
    subscribe(first);
    subscribe(second);
    subscribe(third);
    onUi([&] {
        // Keeps the number from before the first call. The second call passes that used number and
        // the third whatever the first call left in registration; neither may remove another
        // subscriber, so the count stays at 2.
        const int32_t stale = first.registration;
        app->UnsubscribeClientEvents(first.registration);
        int32_t again = stale;
        app->UnsubscribeClientEvents(again);
        app->UnsubscribeClientEvents(first.registration);
        EXPECT_EQ(app->SubscriberCount(), 2u);
    });
    connect();
    ASSERT_TRUE(second.WaitFor(Kind::Connected));
    ASSERT_TRUE(third.WaitFor(Kind::Connected));
    ASSERT_TRUE(server.WaitForConnections(1));
    ASSERT_TRUE(server.SendJson(R"({"type":"logon"})"));
    ASSERT_TRUE(second.WaitFor(Kind::Received));
    ASSERT_TRUE(third.WaitFor(Kind::Received));
    EXPECT_EQ(first.Events().size(), 0u);

    // Removes the later registration first, the reverse of the order they were made in, then
    // registers the first window again on the open connection. It gets the next frame, while the
    // other two stay at the one reply they had.
    onUi([&] {
        app->UnsubscribeClientEvents(third.registration);
        app->UnsubscribeClientEvents(second.registration);
        EXPECT_EQ(app->SubscriberCount(), 0u);
        first.Subscribe(*app);
        EXPECT_EQ(app->SubscriberCount(), 1u);
    });
    ASSERT_TRUE(server.SendJson(R"({"type":"register"})"));
    ASSERT_TRUE(first.WaitFor(Kind::Received));
    ASSERT_TRUE(ui.Drain());
    EXPECT_EQ(second.Count(Kind::Received), 1u);
    EXPECT_EQ(third.Count(Kind::Received), 1u);
}

TEST_F(StartupObject, SubscribersChangedDuringARelayAreServedSafely)
{
    Subscriber first;
    Subscriber second;
    Subscriber late;
    subscribe(first);
    connectWith(second);
    // On the first frame, the first window removes the second and itself and opens another.
    bool done = false;
    // The connection is already open, so the hook is set on the UI thread, where the handlers read
    // it; setting it from the test thread could collide with an event.
    onUi([&] {
        first.hook = [&](const Subscriber::Event& event) {
            if (event.kind != Kind::Received || done) {
                return;
            }
            done = true;
            app->UnsubscribeClientEvents(second.registration);
            app->UnsubscribeClientEvents(first.registration);
            late.Subscribe(*app);
        };
    });
    ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_1018"})"));
    // One frame has been sent so far, so the late window must receive the very frame during whose
    // relay it registered. The second window was removed before its turn and receives none.
    ASSERT_TRUE(late.WaitFor(Kind::Received));
    ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_1019"})"));
    ASSERT_TRUE(late.WaitFor(Kind::Received, 2));
    ASSERT_TRUE(ui.Drain());
    EXPECT_EQ(first.Count(Kind::Received), 1u);
    EXPECT_EQ(second.Count(Kind::Received), 0u);
}

TEST_F(StartupObject, EventsOfAnotherClientAreIgnored)
{
    Subscriber window;
    subscribe(window);
    PackClient other;
    onUi([&] {
        // Set by hand, since no connection is made. If the close of the other client were taken
        // for the application's own, the flag would drop to 0.
        connectionUp = 1;
        app->RelayClientConnect(&other, 0, 1);
        app->RelayClientReceive(&other, 0, 1, ByteBuffer("{}"), 2);
        app->RelayClientClose(&other, 0, 1, PackClient::OperationClose, 0);
    });
    EXPECT_EQ(window.Events().size(), 0u);
    EXPECT_EQ(connectionUp.load(), 1);
}

TEST_F(StartupObject, RandomFramesDoNotBreakTheConnection)
{
    Subscriber window;
    connectWith(window);
    // The fixed seed gives the generator the same sequence in each run, so a failure can be
    // repeated.
    std::mt19937 random(20061);
    constexpr int kFrames = 10000;
    ASSERT_TRUE(SendRandomFrames(server, random, kFrames, 64));
    // Each frame sent must come back as one received event, whatever its content. No request is on
    // its way here, so content that cannot be read does not end the connection either. The longer
    // timeout leaves room for 10000 frames.
    ASSERT_TRUE(window.WaitFor(Kind::Received, kFrames, 30s));
    EXPECT_EQ(window.Count(Kind::Closed), 0u);
}

TEST_F(StartupObject, BuildersSendThroughTheStartupObjectsClient)
{
    // The server may take the connection before the client has seen its connect: wait for the event.
    Subscriber window;
    connectWith(window);
    onUi([this] {
        ASSERT_TRUE(app->Client().IsConnected());
        Request_outpatient_100();
    });
    const auto frame = server.WaitForFrame(0);
    ASSERT_TRUE(frame.has_value());
    JsonObject message;
    ASSERT_TRUE(message.Parse(frame->json));
    EXPECT_EQ(message.GetString("type"), Text("outpatient_100"));
}

TEST_F(StartupObject, OpenMainWindowRecordsTheScreenThenRunsTheWindow)
{
    auto* window = dynamic_cast<StandInWindow*>(app->MainWindow());
    ASSERT_NE(window, nullptr);
    onUi([this] { EXPECT_EQ(app->OpenMainWindow(), 0); });
    EXPECT_EQ(window->runs, 1);
    EXPECT_EQ(window->screenSeenWhileRunning.width, 1920);
    EXPECT_EQ(window->screenSeenWhileRunning.height, 1080);

    StandInWindow::loads = false;
    // The exception is caught inside the UI task, so it does not travel through the loop that runs
    // it.
    onUi([this] { EXPECT_THROW(app->OpenMainWindow(), std::runtime_error); });
}

TEST_F(StartupObject, TheFactoryMakesAnApplicationObjectThatIsTheAppInstance)
{
    EXPECT_EQ(appInstance, app.get());
    EXPECT_TRUE(app->IsKindOf(ApplicationBase::GetClassInfo()));
    EXPECT_EQ(ClientApplication::GetClassInfo().name, "rg_Vantiro_app::rg_startup_class");
    const StandInWindow notAnApplication;
    EXPECT_FALSE(notAnApplication.IsKindOf(ApplicationBase::GetClassInfo()));

    // A second object (a default one for a copy) neither takes the instance nor the request sender.
    onUi([this] {
        // The second object is made and destroyed within this task, on the UI thread. The instance
        // is compared while it lives and once more after the task, since its destructor must not
        // clear the pointer to the first one.
        std::unique_ptr<ObjectBase> other = ClientApplication::GetClassInfo().factory();
        EXPECT_EQ(appInstance, app.get());
        EXPECT_FALSE(other->Equals(*app));
        EXPECT_TRUE(app->Equals(*app));
    });
    EXPECT_EQ(appInstance, app.get());
}
