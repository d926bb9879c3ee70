#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The clinic server's stand-in for protocol tests: listens on 127.0.0.1 on a port of the system's choosing,
// accepts the client (and its reconnections), records every frame it receives and sends scripted replies.
// Its framing is its own (see TestFrames.h), apart from the client's.
//
// Connections are numbered 0, 1, ... in the order they were accepted; sends and Drop go to the latest one.
// Every wait is bounded and returns false (or nothing) on timeout.
class LoopbackServer
{
public:
    static constexpr std::chrono::milliseconds kWait{5000};
    static constexpr size_t kMaxBodyLength = 0x40000;

    struct Frame
    {
        size_t connection = 0;     // the connection it came on
        std::vector<uint8_t> raw;  // header and body, as received
        std::vector<uint8_t> body; // the body alone
        std::string json;          // the body read as UTF-16LE, in UTF-8
    };

    LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    static const char* Address() { return "127.0.0.1"; }
    uint16_t Port() const { return m_port; }

    // --- connections ---
    // Waits until `count` connections have been accepted since the server started.
    bool WaitForConnections(size_t count = 1, std::chrono::milliseconds timeout = kWait);
    size_t ConnectionCount() const;
    // Waits until the peer has closed connection `index` (or it was dropped here).
    bool WaitForClosed(size_t index, std::chrono::milliseconds timeout = kWait);
    bool IsOpen(size_t index) const;
    // Closes the latest connection from this side (an orderly close: the client reads the end of the stream).
    void Drop();

    // --- frames received, over all connections, in arrival order ---
    // Waits for frame `index` (0-based) and gives a copy of it.
    std::optional<Frame> WaitForFrame(size_t index, std::chrono::milliseconds timeout = kWait);
    bool WaitForFrameCount(size_t count, std::chrono::milliseconds timeout = kWait);
    size_t FrameCount() const;
    std::vector<Frame> Frames() const;
    // True once a header with a non-zero flag or a length above kMaxBodyLength arrived; that connection's
    // later bytes are not decoded.
    bool SawFramingError() const;

    // --- sending to the latest connection; false when there is none or it failed ---
    // One frame whose body is the UTF-16LE form of a JSON text given in UTF-8.
    bool SendJson(std::string_view utf8Json);
    // Bytes exactly as given (split, merged or malformed frames).
    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool SendRaw(const uint8_t* bytes, size_t length);

private:
    struct Connection
    {
        int fd = -1;
        bool open = true;
        bool broken = false; // a framing error stopped decoding
        std::vector<uint8_t> inbox;
    };

    void run();
    void acceptOne();
    // Reads what connection `index` has; false when it is closed.
    void readFrom(size_t index);
    void decode(size_t index);
    void wake();

    int m_listenFd = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;
    bool m_stopping = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Connection> m_connections;
    std::vector<Frame> m_frames;
    bool m_framingError = false;

    std::thread m_thread;
};
