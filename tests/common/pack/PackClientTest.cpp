#include "common/pack/PackClient.h"

#include "common/Text.h"
#include "common/pack/PackFrameCodec.h"
#include "support/LoopbackServer.h"
#include "support/PackEventRecorder.h"
#include "support/RandomFrames.h"
#include "support/TestFrames.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Appends a hand-over of the client as calls of one event each, in their order.
template <typename Calls> void appendEachEvent(Calls& calls, const std::function<void(size_t)>& deliver, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        calls.push_back([deliver, i] { deliver(i); });
    }
}

using Kind = PackEventRecorder::Kind;
using Clock = std::chrono::steady_clock;

// Stands in for the UI thread: runs posted calls one at a time, in order, on a thread of its own.
class QueueThread
{
public:
    QueueThread()
        : m_thread([this] { run(); })
    {}
    ~QueueThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    PackClient::Executor Executor()
    {
        return [this](std::function<void(size_t)> deliver, size_t count) {
            std::lock_guard lock(m_mutex);
            appendEachEvent(m_calls, deliver, count);
            m_changed.notify_all();
        };
    }
    std::thread::id Id() const { return m_thread.get_id(); }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_done || !m_calls.empty(); });
            if (m_calls.empty()) {
                return;
            }
            auto call = std::move(m_calls.front());
            m_calls.pop_front();
            lock.unlock();
            call();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
    bool m_done = false;
    std::thread m_thread;
};

std::string utf8Of(const std::vector<uint8_t>& body)
{
    return Utf16LeToUtf8(body.data(), body.size());
}

bool sendJson(PackClient& client, std::string_view json)
{
    const auto body = Utf8ToUtf16Le(json);
    return client.Send(body.data(), body.size(), 0);
}

// A port on which nothing listens: bound once by us, then released.
uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Test fixture: a loopback server, a client (no executor: events on the I/O thread) and its recorder.
// A raw listener on 127.0.0.1, on a port of the system's choosing (written to `address`), for peers that
// misbehave in ways the loopback server does not; `receiveBuffer` above 0 shrinks its receive buffer before it
// binds. -1 when it could not listen.
int rawListener(int backlog, int receiveBuffer, sockaddr_in& address)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (receiveBuffer > 0) {
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, backlog) != 0) {
        ::close(listener);
        return -1;
    }
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    return listener;
}

class PackClientTest : public ::testing::Test
{
protected:
    void connect()
    {
        ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
        ASSERT_TRUE(recorder.WaitFor(Kind::Connected));
        ASSERT_TRUE(server.WaitForConnections(1));
    }

    LoopbackServer server;
    PackClient client;
    PackEventRecorder recorder{client};
};

} // namespace

TEST_F(PackClientTest, ConnectRaisesConnectedWithTheClientAsSender)
{
    EXPECT_FALSE(client.IsConnected());
    connect();
    EXPECT_TRUE(client.IsConnected());
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Connected);
    EXPECT_EQ(events[0].sender, &client);
    EXPECT_NE(events[0].connection, 0u);
}

TEST_F(PackClientTest, StartRefusesWhatCannotBegin)
{
    EXPECT_FALSE(client.Start("not an address", server.Port()));
    EXPECT_FALSE(client.Start("127.0.0.1", 0));
    connect();
    EXPECT_FALSE(client.Start(LoopbackServer::Address(), server.Port())) << "already started";
    EXPECT_EQ(server.ConnectionCount(), 1u);
    EXPECT_EQ(recorder.Events().size(), 1u);
}

TEST_F(PackClientTest, SentFrameArrivesWithExactHeaderAndBody)
{
    connect();
    const struct
    {
        const char* name;
        std::vector<uint8_t> body;
        std::vector<uint8_t> header;
    } cases[] = {
        {"version", Utf8ToUtf16Le(R"({"number":"1.0.0.22","type":"version"})"), {0x4c, 0x00, 0x00, 0x00}},
        {"chinese", Utf8ToUtf16Le(R"({"name":"张三"})"), {0x1a, 0x00, 0x00, 0x00}},
        {"empty", {}, {0x00, 0x00, 0x00, 0x00}},
        {"largest", std::vector<uint8_t>(PackClient::kMaxBodyLength, 0x61), {0x00, 0x00, 0x04, 0x00}},
    };
    size_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(client.Send(c.body.data(), c.body.size(), 0));
        const auto frame = server.WaitForFrame(index++);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->raw.size(), 4 + c.body.size());
        EXPECT_EQ(std::vector<uint8_t>(frame->raw.begin(), frame->raw.begin() + 4), c.header);
        EXPECT_EQ(frame->body, c.body);
    }
    EXPECT_EQ(server.Frames()[0].json, R"({"number":"1.0.0.22","type":"version"})");
    EXPECT_EQ(server.Frames()[0].body.size(), 76u);
    EXPECT_FALSE(server.SawFramingError());
}

TEST_F(PackClientTest, SendTakesTheBodyAtTheOffset)
{
    connect();
    const auto body = Utf8ToUtf16Le(R"(xx{"type":"a"})");
    ASSERT_TRUE(client.Send(body.data(), body.size() - 4, 4));
    const auto frame = server.WaitForFrame(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->json, R"({"type":"a"})");
}

TEST_F(PackClientTest, OversizeOrUnconnectedSendIsRefusedAndLost)
{
    const std::vector<uint8_t> tooLong(PackClient::kMaxBodyLength + 1, 0x61);
    EXPECT_FALSE(sendJson(client, R"({"type":"early"})")) << "not connected";
    connect();
    EXPECT_FALSE(client.Send(tooLong.data(), tooLong.size(), 0));
    EXPECT_FALSE(client.Send(nullptr, 2, 0));
    ASSERT_TRUE(sendJson(client, R"({"type":"next"})"));
    ASSERT_TRUE(server.WaitForFrame(0));
    client.Stop();
    ASSERT_TRUE(server.WaitForClosed(0));
    const auto frames = server.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].json, R"({"type":"next"})");
    EXPECT_FALSE(sendJson(client, R"({"type":"late"})")) << "stopped";
}

TEST_F(PackClientTest, ReceivedFramesAreWholeHoweverTheBytesArrive)
{
    connect();
    const std::vector<std::string> texts = {
        R"({"state":"1","type":"logon"})", R"({"data":"患者|张三","type":"outpatient_1001"})", "", R"({"type":"x"})"};
    std::vector<uint8_t> stream;
    for (const auto& text : texts) {
        const auto frame = FrameFromJson(text);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const auto largest = FrameFromBody(std::vector<uint8_t>(PackClient::kMaxBodyLength, 0x7A));
    const struct
    {
        const char* name;
        size_t piece;
    } cases[] = {{"merged", stream.size()}, {"split", 5}, {"byteByByte", 1}};
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t pos = 0; pos < stream.size(); pos += c.piece) {
            ASSERT_TRUE(server.SendRaw(stream.data() + pos, std::min(c.piece, stream.size() - pos)));
        }
        expected += texts.size();
        ASSERT_TRUE(recorder.WaitFor(Kind::Received, expected));
    }
    ASSERT_TRUE(server.SendRaw(largest));
    ASSERT_TRUE(recorder.WaitFor(Kind::Received, expected + 1));

    const auto received = recorder.Of(Kind::Received);
    ASSERT_EQ(received.size(), expected + 1);
    for (size_t i = 0; i < expected; ++i) {
        EXPECT_EQ(utf8Of(received[i].body), texts[i % texts.size()]) << i;
        EXPECT_EQ(received[i].length, static_cast<int32_t>(received[i].body.size()));
    }
    EXPECT_EQ(received.back().body.size(), PackClient::kMaxBodyLength);
    EXPECT_EQ(received.back().length, static_cast<int32_t>(PackClient::kMaxBodyLength));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(recorder.Count(Kind::Closed), 0u);
}

TEST(PackClientFraming, MalformedHeaderClosesTheConnection)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> header;
        int32_t errorCode;
    } cases[] = {
        {"flag", FrameHeader(2, 1), PackClient::kErrorBadFlag},
        {"allFlagBits", FrameHeader(2, 0x3FF), PackClient::kErrorBadFlag},
        {"tooLong", FrameHeader(PackClient::kMaxBodyLength + 1), PackClient::kErrorTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        PackClient client;
        PackEventRecorder recorder(client);
        ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
        ASSERT_TRUE(server.WaitForConnections(1));
        auto stream = FrameFromJson(R"({"type":"before"})");
        stream.insert(stream.end(), c.header.begin(), c.header.end());
        const auto after = FrameFromJson(R"({"type":"after"})");
        stream.insert(stream.end(), after.begin(), after.end());
        ASSERT_TRUE(server.SendRaw(stream));

        ASSERT_TRUE(recorder.WaitFor(Kind::Closed));
        EXPECT_TRUE(server.WaitForClosed(0));
        const auto events = recorder.Events();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].kind, Kind::Connected);
        EXPECT_EQ(events[1].kind, Kind::Received);
        EXPECT_EQ(utf8Of(events[1].body), R"({"type":"before"})");
        EXPECT_EQ(events[2].kind, Kind::Closed);
        EXPECT_EQ(events[2].connection, events[0].connection);
        EXPECT_EQ(events[2].operation, PackClient::OperationReceive);
        EXPECT_EQ(events[2].errorCode, c.errorCode);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_FALSE(sendJson(client, R"({"type":"x"})"));
    }
}

TEST_F(PackClientTest, SendsFromSeveralThreadsArriveWholeAndInOrderPerThread)
{
    connect();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int n = 0; n < kPerThread; ++n) {
                // Varying sizes, so that a frame torn apart would show.
                const std::string json = "{\"n\":\"" + std::to_string(n) + "\",\"pad\":\"" + std::string(n % 97, 'p')
                                         + "\",\"t\":\"" + std::to_string(t) + "\"}";
                EXPECT_TRUE(sendJson(client, json));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(server.WaitForFrameCount(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (const auto& frame : server.Frames()) {
        int t = -1;
        int n = -1;
        const auto tPos = frame.json.find("\"t\":\"");
        const auto nPos = frame.json.find("\"n\":\"");
        ASSERT_NE(tPos, std::string::npos) << frame.json;
        ASSERT_NE(nPos, std::string::npos) << frame.json;
        t = std::stoi(frame.json.substr(tPos + 5));
        n = std::stoi(frame.json.substr(nPos + 5));
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(n, next[static_cast<size_t>(t)]++) << "thread " << t;
        EXPECT_EQ(frame.json.back(), '}');
    }
    EXPECT_FALSE(server.SawFramingError());
}

TEST_F(PackClientTest, ServerDropRaisesClose)
{
    connect();
    server.Drop();
    ASSERT_TRUE(recorder.WaitFor(Kind::Closed));
    const auto closed = recorder.Of(Kind::Closed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].connection, recorder.Of(Kind::Connected)[0].connection);
    EXPECT_EQ(closed[0].operation, PackClient::OperationClose);
    EXPECT_EQ(closed[0].errorCode, 0);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(sendJson(client, R"({"type":"x"})"));

    // A dropped client starts again without an explicit Stop; the server takes it as its second connection.
    ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
    ASSERT_TRUE(recorder.WaitFor(Kind::Connected, 2));
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(sendJson(client, R"({"type":"version"})"));
    const auto frame = server.WaitForFrame(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->connection, 1u);
    ASSERT_TRUE(server.SendJson(R"({"type":"version","url":"地址"})"));
    ASSERT_TRUE(recorder.WaitFor(Kind::Received));
    EXPECT_EQ(utf8Of(recorder.Of(Kind::Received)[0].body), R"({"type":"version","url":"地址"})");
    client.Stop();
    EXPECT_EQ(recorder.Count(Kind::Closed), 2u);
}

TEST_F(PackClientTest, ConnectToClosedPortReportsClose)
{
    ASSERT_TRUE(client.Start("127.0.0.1", closedPort()));
    ASSERT_TRUE(recorder.WaitFor(Kind::Closed));
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].operation, PackClient::OperationConnect);
    EXPECT_EQ(events[0].errorCode, ECONNREFUSED);
    EXPECT_FALSE(client.IsConnected());
    client.Stop();
    EXPECT_EQ(recorder.Events().size(), 1u) << "a failed connect is closed once";
}

TEST(PackClientConnect, ConnectThatHangsEndsAsCloseAfterTheTimeout)
{
    // A listener that never accepts, its queue filled by a first connection: the next handshake gets no answer.
    sockaddr_in address{};
    const int listener = rawListener(0, 0, address);
    ASSERT_GE(listener, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    PackClient client;
    PackEventRecorder recorder(client);
    client.SetConnectTimeout(std::chrono::milliseconds(300));
    ASSERT_TRUE(client.Start("127.0.0.1", ntohs(address.sin_port)));
    ASSERT_TRUE(recorder.WaitFor(Kind::Closed));
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].operation, PackClient::OperationConnect);
    EXPECT_EQ(events[0].errorCode, PackClient::kErrorTimedOut);
    client.Stop();
    EXPECT_EQ(recorder.Events().size(), 1u);
    ::close(filler);
    ::close(listener);
}

TEST_F(PackClientTest, StopBeforeConnectIsAndTwiceIsHarmless)
{
    client.Stop();
    client.Stop();
    EXPECT_TRUE(recorder.Events().empty());
    connect();
    client.Stop();
    client.Stop();
    EXPECT_EQ(recorder.Count(Kind::Closed), 1u);
}

TEST(PackClientOrder, StopThenStartGivesCloseThenConnect)
{
    for (const bool throughExecutor : {false, true}) {
        SCOPED_TRACE(throughExecutor ? "executor" : "ioThread");
        LoopbackServer server;
        QueueThread ui;
        PackClient client(throughExecutor ? ui.Executor() : PackClient::Executor());
        PackEventRecorder recorder(client);
        constexpr int kRounds = 5;
        for (int round = 0; round < kRounds; ++round) {
            ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
            if (round == 0) {
                ASSERT_TRUE(recorder.WaitFor(Kind::Connected));
            }
            // Stop at once for the later rounds: the connect may still be under way, and still gets its close.
            client.Stop();
        }
        ASSERT_TRUE(recorder.WaitFor(Kind::Closed, kRounds));
        const auto events = recorder.Events();
        uint64_t lastId = 0;
        bool open = false;
        for (const auto& e : events) {
            if (e.kind == Kind::Connected) {
                EXPECT_FALSE(open) << "connect before the previous close";
                EXPECT_GT(e.connection, lastId) << "a new id for each start";
                lastId = e.connection;
                open = true;
            } else if (e.kind == Kind::Closed) {
                EXPECT_GE(e.connection, lastId);
                lastId = e.connection;
                EXPECT_EQ(e.operation, PackClient::OperationClose);
                open = false;
            }
            EXPECT_EQ(e.thread == ui.Id(), throughExecutor);
        }
        EXPECT_EQ(recorder.Count(Kind::Closed), static_cast<size_t>(kRounds));
        EXPECT_FALSE(open);
    }
}

TEST(PackClientOrder, StopFromHandlerClosesAfterTheHandlerAndStartCanFollow)
{
    LoopbackServer server;
    PackClient client;
    PackEventRecorder recorder(client);
    std::atomic<int> receivedInHandler{0};
    recorder.SetHook([&](const PackEventRecorder::Event& e) {
        if (e.kind == Kind::Received && receivedInHandler++ == 0) {
            client.Stop();
            EXPECT_FALSE(client.IsConnected());
            EXPECT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
        }
    });
    ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
    ASSERT_TRUE(server.WaitForConnections(1));
    // Two frames in one piece: the second is not delivered once the first's handler has stopped the client.
    auto stream = FrameFromJson(R"({"type":"first"})");
    const auto second = FrameFromJson(R"({"type":"second"})");
    stream.insert(stream.end(), second.begin(), second.end());
    ASSERT_TRUE(server.SendRaw(stream));
    ASSERT_TRUE(recorder.WaitFor(Kind::Connected, 2));

    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Kind::Connected);
    EXPECT_EQ(events[1].kind, Kind::Received);
    EXPECT_EQ(events[2].kind, Kind::Closed);
    EXPECT_EQ(events[2].connection, events[0].connection);
    EXPECT_EQ(events[3].kind, Kind::Connected);
    EXPECT_NE(events[3].connection, events[0].connection);
    EXPECT_EQ(receivedInHandler.load(), 1);
    client.Stop();
    EXPECT_EQ(recorder.Count(Kind::Closed), 2u);
}

TEST(PackClientExecutor, EventsWaitingInTheExecutorAreDroppedWithTheClient)
{
    LoopbackServer server;
    std::mutex mutex;
    std::vector<std::function<void()>> parked;
    auto client = std::make_unique<PackClient>([&](std::function<void(size_t)> deliver, size_t count) {
        std::lock_guard lock(mutex);
        appendEachEvent(parked, deliver, count);
    });
    PackEventRecorder recorder(*client);
    ASSERT_TRUE(client->Start(LoopbackServer::Address(), server.Port()));
    ASSERT_TRUE(server.WaitForConnections(1));
    client.reset();
    // Connect and close were posted, but the client is gone: running them now calls nothing.
    std::lock_guard lock(mutex);
    EXPECT_FALSE(parked.empty());
    for (auto& call : parked) {
        call();
    }
    EXPECT_TRUE(recorder.Events().empty());
}

TEST_F(PackClientTest, FrameSentJustBeforeStopIsFlushed)
{
    // Generous for slow sanitizer builds; the flush ends as soon as the peer has everything.
    client.SetFlushTimeout(std::chrono::seconds(30));
    connect();
    // Megabytes: far more than one write moves, so a close without the flush would cut them off.
    constexpr size_t kFrames = 12;
    const std::vector<uint8_t> big(PackClient::kMaxBodyLength, 0x42);
    for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(client.Send(big.data(), big.size(), 0));
    }
    ASSERT_TRUE(sendJson(client, R"({"type":"outpatient_1009"})"));
    client.Stop();
    ASSERT_TRUE(server.WaitForClosed(0));
    const auto frames = server.Frames();
    ASSERT_EQ(frames.size(), kFrames + 1);
    EXPECT_EQ(frames.back().json, R"({"type":"outpatient_1009"})");
}

TEST_F(PackClientTest, FlushTellsWhetherEverythingWasWritten)
{
    EXPECT_TRUE(client.Flush(std::chrono::milliseconds(10))) << "nothing queued";
    connect();
    ASSERT_TRUE(sendJson(client, R"({"type":"a"})"));
    EXPECT_TRUE(client.Flush(std::chrono::milliseconds(3000)));
    EXPECT_TRUE(server.WaitForFrame(0));
}

TEST(PackClientStop, FlushIsBoundedWhenThePeerDoesNotRead)
{
    // A peer that accepts and never reads: the client's queue cannot drain.
    // A small receive buffer, so that a few megabytes fill the way to the peer.
    sockaddr_in address{};
    const int listener = rawListener(1, 4096, address);
    ASSERT_GE(listener, 0);

    PackClient client;
    PackEventRecorder recorder(client);
    client.SetFlushTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(client.Start("127.0.0.1", ntohs(address.sin_port)));
    ASSERT_TRUE(recorder.WaitFor(Kind::Connected));
    const std::vector<uint8_t> big(PackClient::kMaxBodyLength, 0x42);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(client.Send(big.data(), big.size(), 0));
    }
    EXPECT_FALSE(client.Flush(std::chrono::milliseconds(100)));
    const auto started = Clock::now();
    client.Stop();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(recorder.Count(Kind::Closed), 1u);
    EXPECT_FALSE(client.Flush(std::chrono::milliseconds(10))) << "frames were lost with the close";
    ::close(listener);
}

TEST_F(PackClientTest, StopIsPromptMidTransfer)
{
    connect();
    std::atomic<bool> sending{true};
    std::thread flood([&] {
        std::vector<uint8_t> chunk;
        for (int i = 0; i < 200; ++i) {
            const auto frame = FrameFromBody(std::vector<uint8_t>(4000, static_cast<uint8_t>(i)));
            chunk.insert(chunk.end(), frame.begin(), frame.end());
        }
        while (sending && server.SendRaw(chunk)) {
        }
    });
    ASSERT_TRUE(recorder.WaitFor(Kind::Received, 1000));
    const auto started = Clock::now();
    client.Stop();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2)) << "well below the flush timeout";
    EXPECT_FALSE(client.IsConnected());
    const size_t afterStop = recorder.Count(Kind::Received);
    sending = false;
    flood.join();
    EXPECT_EQ(recorder.Count(Kind::Received), afterStop) << "nothing delivered after Stop returned";
    EXPECT_EQ(recorder.Events().back().kind, Kind::Closed);
}

TEST_F(PackClientTest, TenThousandRandomFramesArriveIntact)
{
    connect();
    std::mt19937 random(20061);
    constexpr size_t kFrames = 10000;
    std::vector<std::vector<uint8_t>> bodies(kFrames);
    std::vector<uint8_t> stream;
    for (auto& body : bodies) {
        body = RandomBytes(random, random() % 600);
        const auto frame = FrameFromBody(body);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Sent in pieces of random size, so that frames are split and merged at random places.
    for (size_t pos = 0; pos < stream.size();) {
        const size_t piece = std::min<size_t>(1 + random() % 3000, stream.size() - pos);
        ASSERT_TRUE(server.SendRaw(stream.data() + pos, piece));
        pos += piece;
    }
    ASSERT_TRUE(recorder.WaitFor(Kind::Received, kFrames, std::chrono::milliseconds(30000)));
    const auto received = recorder.Of(Kind::Received);
    ASSERT_EQ(received.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(received[i].body, bodies[i]) << i;
    }
    EXPECT_TRUE(client.IsConnected());
}

TEST(PackClientRobustness, RandomBytesNeverCrashTheClient)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        LoopbackServer server;
        PackClient client;
        PackEventRecorder recorder(client);
        ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
        ASSERT_TRUE(server.WaitForConnections(1));
        const std::vector<uint8_t> garbage = RandomBytes(random, 1 + random() % 20000);
        // The client may already have closed on a framing error, which fails the rest of the send.
        server.SendRaw(garbage);
        server.Drop();
        // Either a framing error or the end of the stream closes it; exactly once.
        ASSERT_TRUE(recorder.WaitFor(Kind::Closed));
        client.Stop();
        EXPECT_EQ(recorder.Count(Kind::Closed), 1u);
    }
}

namespace {

using namespace std::chrono_literals;

// Stands in for a UI thread that is busy: calls are kept until the test runs them.
class HeldExecutor
{
public:
    PackClient::Executor Executor()
    {
        return [this](std::function<void(size_t)> deliver, size_t count) {
            std::lock_guard lock(m_mutex);
            appendEachEvent(m_calls, deliver, count);
        };
    }
    // Runs what is held, in order, until nothing is left; calls posted meanwhile run too.
    size_t RunAll()
    {
        size_t ran = 0;
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_calls.empty()) {
                    return ran;
                }
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
            ++ran;
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

// `count` frames of the largest body, each body filled with its index, as one stream of bytes.
std::vector<uint8_t> largestFrames(size_t count)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(count * (PackClient::kMaxBodyLength + PackFrameCodec::kHeaderSize));
    for (size_t i = 0; i < count; ++i) {
        const auto header = PackFrameCodec::EncodeHeader(static_cast<uint32_t>(PackClient::kMaxBodyLength));
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), PackClient::kMaxBodyLength, static_cast<uint8_t>(i));
    }
    return bytes;
}

// A read can complete at most one largest frame beyond what was queued before it.
constexpr size_t kQueuedBound = PackClient::kMaxQueuedBytes + PackClient::kMaxBodyLength + 64 * 1024;

} // namespace

// A server that floods the client while the UI thread takes nothing: the client stops reading once a few
// MiB wait for the UI thread, and goes on, losing nothing, as the UI thread takes them.
TEST(PackClientBackPressure, AFloodWaitsInTheSocketWhileTheUiThreadIsBusy)
{
    LoopbackServer server;
    HeldExecutor ui;
    PackClient client(ui.Executor());
    PackEventRecorder recorder(client);
    ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
    ASSERT_TRUE(server.WaitForConnections(1));
    const auto connected = Clock::now() + 5s;
    while (!client.IsConnected() && Clock::now() < connected) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(client.IsConnected());

    constexpr size_t kFrames = 100; // 25 MiB, far more than the socket buffers hold
    const std::vector<uint8_t> flood = largestFrames(kFrames);
    std::thread sender([&] { server.SendRaw(flood); });

    // The queue fills up to the bound and stays there: nothing drains it.
    const auto filled = Clock::now() + 10s;
    while (client.QueuedBytes() <= PackClient::kMaxQueuedBytes && Clock::now() < filled) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(client.QueuedBytes(), PackClient::kMaxQueuedBytes);
    size_t highest = 0;
    for (int i = 0; i < 50; ++i) {
        highest = std::max(highest, client.QueuedBytes());
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_LE(highest, kQueuedBound);

    // The UI thread takes everything, a little at a time: reading goes on and every frame arrives whole.
    const auto drained = Clock::now() + 60s;
    while (recorder.Count(Kind::Received) < kFrames && Clock::now() < drained) {
        ui.RunAll();
        EXPECT_LE(client.QueuedBytes(), kQueuedBound);
        std::this_thread::sleep_for(1ms);
    }
    sender.join();
    const auto received = recorder.Of(Kind::Received);
    ASSERT_EQ(received.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(received[i].body.size(), PackClient::kMaxBodyLength);
        EXPECT_EQ(received[i].body.front(), static_cast<uint8_t>(i));
        EXPECT_EQ(received[i].body.back(), static_cast<uint8_t>(i));
    }
    EXPECT_EQ(client.QueuedBytes(), 0u);
    client.Stop();
    ui.RunAll();
}

// While reading waits for the UI thread, the server's end is still noticed: the rest is read through and the
// close is handed over behind the frames, though the UI thread has taken nothing.
TEST(PackClientBackPressure, ADroppedConnectionIsNoticedWhileReadingWaits)
{
    LoopbackServer server;
    HeldExecutor ui;
    PackClient client(ui.Executor());
    PackEventRecorder recorder(client);
    ASSERT_TRUE(client.Start(LoopbackServer::Address(), server.Port()));
    ASSERT_TRUE(server.WaitForConnections(1));

    // Just past the bound: reading stops with nothing left in the socket, so the server's end reaches the client
    // whatever size its buffers have grown to (a slow reader's stay small, and an end stuck behind unread data
    // is not seen until the UI drains the queue).
    constexpr size_t kFrames = PackClient::kMaxQueuedBytes / PackClient::kMaxBodyLength + 1;
    ASSERT_TRUE(server.SendRaw(largestFrames(kFrames)));
    server.Drop();
    const auto noticed = Clock::now() + 10s;
    while (client.IsConnected() && Clock::now() < noticed) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(recorder.Count(Kind::Closed), 0u);

    // The client reads as closed a moment before its close event is handed over.
    const auto handedOver = Clock::now() + 10s;
    for (ui.RunAll(); recorder.Count(Kind::Closed) == 0 && Clock::now() < handedOver; ui.RunAll()) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(recorder.Count(Kind::Received), kFrames);
    ASSERT_EQ(recorder.Count(Kind::Closed), 1u);
    EXPECT_EQ(recorder.Events().back().kind, Kind::Closed);
    EXPECT_EQ(client.QueuedBytes(), 0u);
}
