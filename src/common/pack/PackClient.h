#pragma once

#include "common/ByteBuffer.h"
#include "common/EventSlot.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class Text;

// The TCP client of the server connection: one connection at a time, each message one PACK frame (see
// PackFrameCodec). Network work runs on the client's own I/O thread; the connect, receive and close events
// are handed to the executor given at construction (the application's posts to the UI thread), or raised on
// the I/O thread when there is none. All events come from the one I/O thread in order, so every event of a
// connection is handed over before the connect event of the next one.
//
// Every Start that returns true ends in exactly one close event (a failed or abandoned connect included),
// preceded by at most one connect event and the receive events of the connection.
class PackClient
{
public:
    // Hands `count` events over at once: `deliver(i)` delivers the i-th, and the receiver calls it for 0 to
    // count - 1, in order, each once. It must not deliver any before returning (a queued call), and keeps the
    // order of hand-overs. The frames of one read come as one hand-over; a connect or a close alone.
    using Executor = std::function<void(std::function<void(size_t)> deliver, size_t count)>;

    // The socket operation a close event names.
    enum Operation : int32_t
    {
        OperationUnknown = 0,
        OperationAccept = 1,
        OperationConnect = 2,
        OperationSend = 3,
        OperationReceive = 4,
        OperationClose = 5,
    };

    // The close event's error code: 0 for a close by either side, the system's errno value for a socket
    // failure, or one of these for a framing error in what the peer sent.
    static constexpr int32_t kErrorBadFlag = EPROTO;
    static constexpr int32_t kErrorTooLong = EMSGSIZE;
    // A connect that took longer than the connect timeout.
    static constexpr int32_t kErrorTimedOut = ETIMEDOUT;

    static constexpr size_t kMaxBodyLength = 0x40000;
    // With an executor: once the bodies handed to it and not yet delivered pass this many bytes, the client
    // reads nothing more until the deliveries have brought them down to kResumeQueuedBytes. Meanwhile a reset
    // or the peer's end is still noticed; after the peer's end the rest (bounded by the socket's buffers) is
    // read through, so the close event follows the frames.
    static constexpr size_t kMaxQueuedBytes = 4u * 1024u * 1024u;
    static constexpr size_t kResumeQueuedBytes = 2u * 1024u * 1024u;
    static constexpr std::chrono::milliseconds kDefaultFlushTimeout{3000};
    // A connect on Windows gives up after about 21 s; Linux alone would retry for two minutes.
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{20000};

    explicit PackClient(Executor executor = {});
    PackClient(const PackClient&) = delete;
    PackClient& operator=(const PackClient&) = delete;
    // Stops the client (with the flush of Stop); events still waiting in the executor are dropped. Not to be
    // destroyed from its own handler: the handler's delivery is still running.
    ~PackClient();

    // Begins an asynchronous connect to an IPv4 or IPv6 address text and returns at once; the outcome arrives
    // as the connect event, or as the close event. False, with no event, only when the connect cannot begin:
    // the address is not an address, the port is 0, or the client is already started (a connection whose close
    // event has been raised no longer counts). Also false when called from a handler on the I/O thread while a
    // Stop from another thread is under way.
    bool Start(const Text& address, uint16_t port);

    // Closes the connection and joins the I/O thread; a stopped client stays stopped. Frames already queued
    // are first flushed for up to the flush timeout, so a send made just before Stop reaches the peer. An open
    // or pending connection gets its close event (operation OperationClose, error 0).
    //
    // Called from a handler running on the I/O thread (no executor), Stop cannot wait for that thread: it
    // closes at once without the flush, and the close event follows when the handler has returned; the
    // thread is joined by the next Start or Stop from another thread, or by the destructor.
    void Stop();

    // Waits up to `timeout` until every frame queued has been written and taken by the peer's TCP. True when
    // that happened (or nothing was queued); false on timeout or when the connection went down with frames
    // still unwritten. On the I/O thread it does not wait and only tells whether everything is written.
    bool Flush(std::chrono::milliseconds timeout);

    // Queues one whole frame whose body is `length` bytes at `data + offset`; safe from any thread. Frames go
    // out in the order of the calls. False, and the frame is lost, when the client is not connected or the
    // body is longer than kMaxBodyLength.
    bool Send(const uint8_t* data, size_t length, size_t offset = 0);

    bool IsConnected() const;
    // The bytes of received bodies handed to the executor and not yet delivered.
    size_t QueuedBytes() const;

    // How long Stop flushes (0: not at all) and how long a connect may take. Take effect at the next call.
    void SetFlushTimeout(std::chrono::milliseconds timeout);
    void SetConnectTimeout(std::chrono::milliseconds timeout);

    // (connection id)
    EventSlot<uint64_t> connected;
    // (connection id, the frame's body, its length in bytes)
    EventSlot<uint64_t, const ByteBuffer&, int32_t> received;
    // (connection id, socket operation, error code)
    EventSlot<uint64_t, int32_t, int32_t> closed;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
