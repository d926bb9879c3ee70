#include "common/pack/PackClient.h"

#include "common/Text.h"
#include "common/pack/PackFrameCodec.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#ifndef ASIO_NO_DEPRECATED
#define ASIO_NO_DEPRECATED
#endif
#if defined(__SANITIZE_THREAD__) && !defined(ASIO_DISABLE_FENCED_BLOCK)
// ThreadSanitizer does not model fences; the handler hand-over is ordered by the scheduler's mutex anyway.
#define ASIO_DISABLE_FENCED_BLOCK
#endif
#include <asio.hpp>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <future>
#include <linux/sockios.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Tcp = asio::ip::tcp;

constexpr size_t kReadChunk = 64 * 1024;
// How often a flush looks again whether the peer's TCP has taken everything written.
constexpr std::chrono::milliseconds kFlushPoll{2};
// Keep-alive probes, so that a peer that vanished without a word is noticed within minutes rather than never.
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 20;
constexpr int kKeepAliveProbes = 5;
// While reading waits for the UI thread, how often the socket is looked at for the peer's end or a reset.
constexpr std::chrono::milliseconds kPausedWatch{100};

// Drops the calls still waiting in the executor once the client is gone, and counts the received bytes
// handed to it and not yet delivered.
struct DeliveryGate
{
    std::recursive_mutex mutex;
    bool open = true;
    std::atomic<size_t> queuedBytes{0};
    // Reading stopped because queuedBytes passed the bound; cleared by whoever asks for it to go on.
    std::atomic<bool> readingPaused{false};
};

// The bodies completed by one read, back to back in one allocation: handed over at once, delivered one by one.
class ReceivedFrames
{
public:
    // `readSize`: the bytes read, more than the bodies they complete save for the one begun in an earlier read.
    explicit ReceivedFrames(size_t readSize) { m_bytes.reserve(readSize); }

    void Add(const uint8_t* body, size_t length)
    {
        m_bytes.insert(m_bytes.end(), body, body + length);
        m_ends.push_back(m_bytes.size());
    }
    size_t Count() const { return m_ends.size(); }
    size_t Bytes() const { return m_bytes.size(); }
    ByteBuffer Frame(size_t index) const
    {
        const size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return ByteBuffer(m_bytes.data() + begin, m_ends[index] - begin);
    }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_ends;
};

// One connection, from Start to its close event.
struct Session
{
    Session(asio::io_context& io, uint64_t sessionId)
        : socket(io)
        , connectTimer(io)
        , id(sessionId)
    {}

    Tcp::socket socket;
    asio::steady_timer connectTimer;
    const uint64_t id;

    // I/O thread only.
    bool connected = false;
    bool closed = false;
    PackFrameCodec codec;
    std::vector<uint8_t> readBuffer = std::vector<uint8_t>(kReadChunk);
    std::vector<uint8_t> inFlight;
    // Reading waits until the UI thread has taken enough of what was handed over.
    bool paused = false;
    // The peer has finished sending: what is left is bounded by the socket's buffers and is read regardless.
    bool peerFinished = false;
    std::optional<asio::steady_timer> pausedWatch;

    // Guarded by Impl::queueMutex: frames waiting to be written, whole and in call order.
    bool open = false;
    bool writing = false;
    std::vector<uint8_t> pending;
};

void setSocketOptions(Tcp::socket& socket)
{
    asio::error_code ignored;
    socket.set_option(Tcp::no_delay(true), ignored);
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    const int fd = socket.native_handle();
    const int idle = kKeepAliveIdleSeconds;
    const int interval = kKeepAliveIntervalSeconds;
    const int probes = kKeepAliveProbes;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

} // namespace

struct PackClient::Impl
{
    Impl(PackClient& client, Executor exec)
        : owner(client)
        , executor(std::move(exec))
    {}

    bool onIoThread() const { return std::this_thread::get_id() == ioThreadId.load(); }

    // --- I/O thread ---
    void beginConnect(uint64_t id, const Tcp::endpoint& endpoint);
    void onConnect(const std::shared_ptr<Session>& s, const asio::error_code& error);
    void readMore(const std::shared_ptr<Session>& s);
    // Reading goes on after a pause, unless the session has ended since.
    void resumeReading();
    void watchWhilePaused(const std::shared_ptr<Session>& s);
    void onRead(const std::shared_ptr<Session>& s, const asio::error_code& error, size_t size);
    // Hands a read's frames to the executor, counted in the bytes waiting for the UI thread.
    void handOver(uint64_t id, std::shared_ptr<const ReceivedFrames> frames);
    void writeMore(const std::shared_ptr<Session>& s);
    // Takes the session by value: it may be `live`, which this resets.
    void closeSession(std::shared_ptr<Session> s, int32_t operation, int32_t errorCode);
    void pollTaken(const std::shared_ptr<Session>& s,
                   const std::shared_ptr<std::promise<bool>>& done,
                   Clock::time_point deadline);

    // What the executor is given to deliver: `deliver`, run only while the client is there (the gate is open).
    template <typename Deliver> std::function<void(size_t)> throughGate(Deliver deliver) const;
    // Hands one event over: to the executor, or on this thread. A close is raised only after the handler
    // now running has returned, so that Stop may be called from a handler.
    template <typename Call> void emit(Call call, bool afterCurrentHandler);

    PackClient& owner;
    const Executor executor;
    const std::shared_ptr<DeliveryGate> gate = std::make_shared<DeliveryGate>();

    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::atomic<std::thread::id> ioThreadId{};
    // Serialises Start and Stop called from other threads than the I/O thread; never taken on the I/O thread.
    std::mutex controlMutex;

    // Never held while waiting for the I/O thread.
    std::mutex stateMutex;
    bool active = false;   // a started connection has not been closed yet
    bool stopping = false; // a Stop from another thread is under way
    uint64_t latestId = 0;
    uint64_t nextId = 1;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::shared_ptr<Session> current; // the connected session, which takes sends
    bool lostOnClose = false;         // the last close dropped frames not yet written

    std::atomic<bool> connectedFlag{false};
    std::atomic<int64_t> flushTimeoutMs{kDefaultFlushTimeout.count()};
    std::atomic<int64_t> connectTimeoutMs{kDefaultConnectTimeout.count()};

    std::shared_ptr<Session> live; // I/O thread only: the session of the latest Start, until closed
};

template <typename Deliver> std::function<void(size_t)> PackClient::Impl::throughGate(Deliver deliver) const
{
    return [gateRef = gate, deliver = std::move(deliver)](size_t index) {
        std::lock_guard lock(gateRef->mutex);
        if (gateRef->open) {
            deliver(index);
        }
    };
}

template <typename Call> void PackClient::Impl::emit(Call call, bool afterCurrentHandler)
{
    if (executor) {
        executor(throughGate([call = std::move(call)](size_t) { call(); }), 1);
    } else if (afterCurrentHandler) {
        asio::post(io, std::move(call));
    } else {
        call();
    }
}

void PackClient::Impl::beginConnect(uint64_t id, const Tcp::endpoint& endpoint)
{
    auto s = std::make_shared<Session>(io, id);
    live = s;
    s->socket.async_connect(endpoint, [this, s](const asio::error_code& error) { onConnect(s, error); });
    s->connectTimer.expires_after(std::chrono::milliseconds(connectTimeoutMs.load()));
    s->connectTimer.async_wait([this, s](const asio::error_code& error) {
        if (!error && !s->closed && !s->connected) {
            closeSession(s, OperationConnect, kErrorTimedOut);
        }
    });
}

void PackClient::Impl::onConnect(const std::shared_ptr<Session>& s, const asio::error_code& error)
{
    if (s->closed) {
        return;
    }
    s->connectTimer.cancel();
    if (error) {
        closeSession(s, OperationConnect, error.value());
        return;
    }
    setSocketOptions(s->socket);
    s->connected = true;
    {
        std::lock_guard lock(queueMutex);
        s->open = true;
        current = s;
        lostOnClose = false;
    }
    connectedFlag = true;
    PackClient* client = &owner;
    const uint64_t id = s->id;
    emit([client, id] { client->connected.Deliver(client, id); }, false);
    readMore(s);
}

void PackClient::Impl::readMore(const std::shared_ptr<Session>& s)
{
    if (s->closed) {
        return;
    }
    s->socket.async_read_some(asio::buffer(s->readBuffer),
                              [this, s](const asio::error_code& error, size_t size) { onRead(s, error, size); });
}

void PackClient::Impl::onRead(const std::shared_ptr<Session>& s, const asio::error_code& error, size_t size)
{
    if (s->closed) {
        return;
    }
    if (error == asio::error::eof) {
        closeSession(s, OperationClose, 0);
        return;
    }
    if (error) {
        closeSession(s, OperationReceive, error.value());
        return;
    }
    const uint64_t id = s->id;
    PackFrameCodec::Status status = PackFrameCodec::Status::Ok;
    if (executor) {
        // The frames this read completed go over in one hand-over, each delivered on its own, in their order.
        auto frames = std::make_shared<ReceivedFrames>(size);
        status = s->codec.Feed(s->readBuffer.data(), size, [&](const uint8_t* body, size_t length) {
            frames->Add(body, length);
            return true;
        });
        if (frames->Count() > 0) {
            handOver(id, std::move(frames));
        }
    } else {
        PackClient* client = &owner;
        status = s->codec.Feed(s->readBuffer.data(), size, [&](const uint8_t* body, size_t length) {
            emit(
                [client, id, bytes = ByteBuffer(body, length)] {
                    client->received.Deliver(client, id, bytes, static_cast<int32_t>(bytes.Size()));
                },
                false);
            // A handler on this thread may have stopped the client.
            return !s->closed;
        });
    }
    if (s->closed) {
        return;
    }
    if (status != PackFrameCodec::Status::Ok) {
        closeSession(s, OperationReceive, status == PackFrameCodec::Status::BadFlag ? kErrorBadFlag : kErrorTooLong);
        return;
    }
    // The UI thread has not taken what was handed over: read no more until it has (a server cannot fill the
    // memory by sending faster than the frames are handled).
    if (executor && !s->peerFinished && gate->queuedBytes.load() > kMaxQueuedBytes) {
        gate->readingPaused = true;
        // Drained meanwhile, before the flag was up: nobody else will ask for reading to go on.
        if (gate->queuedBytes.load() > kResumeQueuedBytes || !gate->readingPaused.exchange(false)) {
            s->paused = true;
            watchWhilePaused(s);
            return;
        }
    }
    readMore(s);
}

void PackClient::Impl::handOver(uint64_t id, std::shared_ptr<const ReceivedFrames> frames)
{
    PackClient* client = &owner;
    const size_t count = frames->Count();
    gate->queuedBytes.fetch_add(frames->Bytes());
    executor(throughGate([this, client, id, frames = std::move(frames)](size_t index) {
                 // The gate is open: the client, and so its I/O context, is there.
                 const ByteBuffer bytes = frames->Frame(index);
                 const size_t left = gate->queuedBytes.fetch_sub(bytes.Size()) - bytes.Size();
                 if (left <= kResumeQueuedBytes && gate->readingPaused.exchange(false)) {
                     asio::post(io, [this] { resumeReading(); });
                 }
                 client->received.Deliver(client, id, bytes, static_cast<int32_t>(bytes.Size()));
             }),
             count);
}

void PackClient::Impl::resumeReading()
{
    const std::shared_ptr<Session> s = live;
    if (!s || s->closed || !s->paused) {
        return;
    }
    s->paused = false;
    if (s->pausedWatch) {
        s->pausedWatch->cancel();
    }
    readMore(s);
}

void PackClient::Impl::watchWhilePaused(const std::shared_ptr<Session>& s)
{
    if (!s->pausedWatch) {
        s->pausedWatch.emplace(io);
    }
    s->pausedWatch->expires_after(kPausedWatch);
    s->pausedWatch->async_wait([this, s](const asio::error_code& error) {
        if (error || s->closed || !s->paused) {
            return;
        }
        // The data waiting in the socket is not read, but a reset or the peer's end is seen all the same.
        pollfd watched{s->socket.native_handle(), POLLRDHUP, 0};
        if (::poll(&watched, 1, 0) > 0) {
            if ((watched.revents & (POLLERR | POLLHUP)) != 0) {
                int socketError = 0;
                socklen_t length = sizeof socketError;
                ::getsockopt(watched.fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
                closeSession(s, OperationReceive, socketError != 0 ? socketError : ECONNRESET);
                return;
            }
            if ((watched.revents & POLLRDHUP) != 0) {
                // What is left is in the socket's buffers: read it through to the end, so the close follows.
                s->peerFinished = true;
                s->paused = false;
                readMore(s);
                return;
            }
        }
        watchWhilePaused(s);
    });
}

void PackClient::Impl::writeMore(const std::shared_ptr<Session>& s)
{
    if (s->closed) {
        return;
    }
    {
        std::lock_guard lock(queueMutex);
        if (s->pending.empty()) {
            s->writing = false;
            queueChanged.notify_all();
            return;
        }
        // Everything queued so far goes out in one write; the old buffer keeps its capacity for the next sends.
        s->inFlight.clear();
        std::swap(s->inFlight, s->pending);
    }
    asio::async_write(s->socket, asio::buffer(s->inFlight), [this, s](const asio::error_code& error, size_t) {
        if (s->closed) {
            return;
        }
        if (error) {
            closeSession(s, OperationSend, error.value());
            return;
        }
        writeMore(s);
    });
}

void PackClient::Impl::closeSession(std::shared_ptr<Session> s, int32_t operation, int32_t errorCode)
{
    if (s->closed) {
        return;
    }
    s->closed = true;
    {
        std::lock_guard lock(queueMutex);
        lostOnClose = s->writing || !s->pending.empty();
        s->open = false;
        s->writing = false;
        s->pending.clear();
        if (current == s) {
            current.reset();
        }
        queueChanged.notify_all();
    }
    if (s->connected) {
        connectedFlag = false;
    }
    asio::error_code ignored;
    s->connectTimer.cancel();
    if (s->pausedWatch) {
        s->pausedWatch->cancel();
    }
    if (s->connected) {
        s->socket.shutdown(Tcp::socket::shutdown_both, ignored);
    }
    s->socket.close(ignored);
    if (live == s) {
        live.reset();
    }
    PackClient* client = &owner;
    const uint64_t id = s->id;
    emit([client, id, operation, errorCode] { client->closed.Deliver(client, id, operation, errorCode); }, true);
    // Only now may a new Start begin: its connect event must follow this close event.
    std::lock_guard lock(stateMutex);
    if (latestId == id) {
        active = false;
    }
}

void PackClient::Impl::pollTaken(const std::shared_ptr<Session>& s,
                                 const std::shared_ptr<std::promise<bool>>& done,
                                 Clock::time_point deadline)
{
    if (s->closed) {
        std::lock_guard lock(queueMutex);
        done->set_value(!lostOnClose);
        return;
    }
    int unsent = 0;
    if (::ioctl(s->socket.native_handle(), SIOCOUTQ, &unsent) != 0 || unsent <= 0) {
        done->set_value(true);
        return;
    }
    if (Clock::now() >= deadline) {
        done->set_value(false);
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(io, kFlushPoll);
    timer->async_wait([this, s, done, deadline, timer](const asio::error_code&) { pollTaken(s, done, deadline); });
}

PackClient::PackClient(Executor executor)
    : m_impl(std::make_unique<Impl>(*this, std::move(executor)))
{}

PackClient::~PackClient()
{
    // Destroying the client from its own handler on the I/O thread would leave that thread running.
    assert(!m_impl->onIoThread());
    Stop();
    std::lock_guard lock(m_impl->gate->mutex);
    m_impl->gate->open = false;
}

bool PackClient::Start(const Text& address, uint16_t port)
{
    if (port == 0) {
        return false;
    }
    asio::error_code error;
    const asio::ip::address ip = asio::ip::make_address(address.ToUtf8(), error);
    if (error) {
        return false;
    }
    const Tcp::endpoint endpoint(ip, port);
    Impl& d = *m_impl;

    auto begin = [&d, endpoint]() {
        std::lock_guard lock(d.stateMutex);
        if (d.active || d.stopping) {
            return false;
        }
        d.active = true;
        const uint64_t id = d.nextId++;
        d.latestId = id;
        asio::post(d.io, [&d, id, endpoint] { d.beginConnect(id, endpoint); });
        return true;
    };
    if (d.onIoThread()) {
        return begin();
    }

    std::lock_guard control(d.controlMutex);
    {
        std::lock_guard lock(d.stateMutex);
        if (d.active) {
            return false;
        }
    }
    if (!d.thread.joinable()) {
        d.io.restart();
        d.work.emplace(d.io.get_executor());
        d.thread = std::thread([&d] {
            d.ioThreadId = std::this_thread::get_id();
            d.io.run();
        });
    }
    return begin();
}

void PackClient::Stop()
{
    Impl& d = *m_impl;
    if (d.onIoThread()) {
        {
            std::lock_guard lock(d.stateMutex);
            if (!d.active) {
                return;
            }
        }
        if (d.live) {
            d.closeSession(d.live, OperationClose, 0);
        }
        return;
    }

    std::lock_guard control(d.controlMutex);
    if (!d.thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(d.stateMutex);
        d.stopping = true;
    }
    const auto flushTimeout = std::chrono::milliseconds(d.flushTimeoutMs.load());
    if (d.connectedFlag && flushTimeout.count() > 0) {
        Flush(flushTimeout);
    }
    auto closedDone = std::make_shared<std::promise<void>>();
    auto closing = closedDone->get_future();
    asio::post(d.io, [&d, closedDone] {
        if (d.live) {
            d.closeSession(d.live, OperationClose, 0);
        }
        closedDone->set_value();
    });
    closing.wait();
    // With nothing left to do (the close event included, when it is raised on this thread) the thread ends.
    d.work.reset();
    d.thread.join();
    d.ioThreadId = std::thread::id();
    std::lock_guard lock(d.stateMutex);
    d.stopping = false;
    d.active = false;
}

bool PackClient::Flush(std::chrono::milliseconds timeout)
{
    Impl& d = *m_impl;
    std::unique_lock lock(d.queueMutex);
    std::shared_ptr<Session> s = d.current;
    if (!s) {
        return !d.lostOnClose;
    }
    const auto written = [&] { return !s->open || (!s->writing && s->pending.empty()); };
    if (d.onIoThread()) {
        return s->open && !s->writing && s->pending.empty();
    }
    const auto deadline = Clock::now() + timeout;
    if (!d.queueChanged.wait_until(lock, deadline, written)) {
        return false;
    }
    if (!s->open) {
        return !d.lostOnClose;
    }
    lock.unlock();

    // Written to the socket; wait until the peer's TCP has taken it, so that a close right after cannot lose it.
    auto done = std::make_shared<std::promise<bool>>();
    auto taken = done->get_future();
    asio::post(d.io, [&d, s, done, deadline] { d.pollTaken(s, done, deadline); });
    if (taken.wait_until(deadline + kFlushPoll * 10) != std::future_status::ready) {
        return false;
    }
    return taken.get();
}

bool PackClient::Send(const uint8_t* data, size_t length, size_t offset)
{
    if (length > kMaxBodyLength || (length > 0 && data == nullptr)) {
        return false;
    }
    Impl& d = *m_impl;
    std::lock_guard lock(d.queueMutex);
    const std::shared_ptr<Session>& s = d.current;
    if (!s || !s->open) {
        return false;
    }
    const auto header = PackFrameCodec::EncodeHeader(static_cast<uint32_t>(length));
    s->pending.insert(s->pending.end(), header.begin(), header.end());
    if (length > 0) {
        s->pending.insert(s->pending.end(), data + offset, data + offset + length);
    }
    if (!s->writing) {
        s->writing = true;
        asio::post(d.io, [&d, session = s] { d.writeMore(session); });
    }
    return true;
}

bool PackClient::IsConnected() const
{
    return m_impl->connectedFlag.load();
}

size_t PackClient::QueuedBytes() const
{
    return m_impl->gate->queuedBytes.load();
}

void PackClient::SetFlushTimeout(std::chrono::milliseconds timeout)
{
    m_impl->flushTimeoutMs = timeout.count();
}

void PackClient::SetConnectTimeout(std::chrono::milliseconds timeout)
{
    m_impl->connectTimeoutMs = timeout.count();
}
