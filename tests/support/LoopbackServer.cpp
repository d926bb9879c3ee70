/*
 * Runs a TCP server whose one background thread polls the listener and the open connections, cuts
 * the incoming bytes into frames and keeps them for the test threads. Data goes from run through
 * readFrom and decode into m_frames; tests wait on m_changed and get copies. m_mutex guards the
 * connections, frames and flags, and is released around poll, recv and send. Entries of
 * m_connections are marked closed but not removed, so an index or descriptor taken under the lock
 * stays usable after its release. Sending happens on the caller's thread.
 */
#include "support/LoopbackServer.h"

#include "support/TestFrames.h"
#include "support/TestListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Upper bound of one recv; bytes beyond it leave the socket readable, so the next poll reports it
// again.
constexpr size_t kReadChunk = 64 * 1024;

} // namespace

LoopbackServer::LoopbackServer()
{
    std::string error;
    m_listenFd = OpenTestListener("127.0.0.1", 0, &m_port, &error);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_listenFd < 0 || m_wakeFd < 0) {
        throw std::runtime_error("loopback server: " + (m_listenFd < 0 ? error : std::string("no wake-up event")));
    }
    // Started last, since run uses both descriptors from its first pass.
    m_thread = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(m_mutex);
        // Set before the wake-up, so that the pass it causes sees the flag; in the other order the
        // thread could go back into a poll without timeout and join would hang.
        m_stopping = true;
    }
    wake();
    // The descriptors are closed after the join, as the thread may still be polling or reading
    // them.
    m_thread.join();
    for (Connection& c : m_connections) {
        ::close(c.fd);
    }
    ::close(m_listenFd);
    ::close(m_wakeFd);
}

void LoopbackServer::wake()
{
    // An eventfd takes eight-byte writes and adds the value to its counter. It stays readable
    // until run reads it, so a wake-up sent before poll begins is not lost.
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void LoopbackServer::run()
{
    std::vector<pollfd> polls;
    // indices[k] is the connection behind polls[k + 2], as the first two slots hold the wake-up
    // event and the listener. With connection 0 closed and 1 and 2 open, indices is {1, 2} and
    // polls[2] belongs to connection 1.
    std::vector<size_t> indices;
    for (;;) {
        polls.clear();
        indices.clear();
        polls.push_back({m_wakeFd, POLLIN, 0});
        polls.push_back({m_listenFd, POLLIN, 0});
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
            for (size_t i = 0; i < m_connections.size(); ++i) {
                if (m_connections[i].open) {
                    polls.push_back({m_connections[i].fd, POLLIN, 0});
                    indices.push_back(i);
                }
            }
        }
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (polls[0].revents != 0) {
            // Reading sets the counter back to zero; otherwise every later poll would return at
            // once.
            uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(m_wakeFd, &count, sizeof count);
        }
        if (polls[1].revents & POLLIN) {
            acceptOne();
        }
        // acceptOne may just have appended a connection. The older indices still hold, and the new
        // connection is polled from the next pass on.
        for (size_t k = 0; k < indices.size(); ++k) {
            if (polls[k + 2].revents != 0) {
                readFrom(indices[k]);
            }
        }
    }
}

void LoopbackServer::acceptOne()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A client that stopped reading must not hang a test that sends to it.
    const timeval sendLimit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::lock_guard lock(m_mutex);
    Connection connection;
    connection.fd = fd;
    m_connections.push_back(std::move(connection));
    m_changed.notify_all();
}

void LoopbackServer::readFrom(size_t index)
{
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        fd = m_connections[index].fd;
    }
    uint8_t buffer[kReadChunk];
    // Read without the lock, so that tests can query meanwhile. MSG_DONTWAIT keeps the one thread
    // that serves all connections from blocking on a socket that has nothing to give.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    Connection& connection = m_connections[index];
    // Zero is the peer's orderly end; an error other than the three above counts as a close too.
    // An unfinished frame then stays in the inbox and is not reported.
    if (got <= 0) {
        // The descriptor stays valid until the server ends, so that a send racing with the close is harmless.
        connection.open = false;
        m_changed.notify_all();
        return;
    }
    connection.inbox.insert(connection.inbox.end(), buffer, buffer + got);
    decode(index);
}

// The caller holds m_mutex. One call may yield several frames or none, depending on how the stream
// was split.
void LoopbackServer::decode(size_t index)
{
    Connection& connection = m_connections[index];
    size_t pos = 0;
    while (!connection.broken && connection.inbox.size() - pos >= 4) {
        const uint8_t* header = connection.inbox.data() + pos;
        // The header is a little-endian 32-bit word: the low 22 bits are the body length and the
        // ten above must be zero. Bytes 06 00 00 00 announce 6 body bytes, a frame of 10 in all;
        // 04 00 40 00 gives 0x400004, whose bit 22 is set, a framing error.
        const uint32_t value = header[0] | (static_cast<uint32_t>(header[1]) << 8)
                               | (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
        const size_t length = value & 0x3FFFFF;
        if ((value >> 22) != 0 || length > kMaxBodyLength) {
            connection.broken = true;
            m_framingError = true;
            break;
        }
        // The header stays in the inbox with its partial body and is decoded afresh when more
        // bytes arrive.
        if (connection.inbox.size() - pos - 4 < length) {
            break;
        }
        Frame frame;
        frame.connection = index;
        frame.raw.assign(header, header + 4 + length);
        frame.body.assign(header + 4, header + 4 + length);
        frame.json = Utf16LeToUtf8(frame.body.data(), frame.body.size());
        m_frames.push_back(std::move(frame));
        pos += 4 + length;
    }
    // Erased once after the loop, because pos counts from the start of the inbox. After a framing
    // error the bad header stays at the front.
    connection.inbox.erase(connection.inbox.begin(), connection.inbox.begin() + static_cast<std::ptrdiff_t>(pos));
    m_changed.notify_all();
}

bool LoopbackServer::WaitForConnections(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_connections.size() >= count; });
}

size_t LoopbackServer::ConnectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

bool LoopbackServer::WaitForClosed(size_t index, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // An index not accepted yet counts as not closed, so the wait may begin before the connection
    // exists.
    return m_changed.wait_for(
        lock, timeout, [&] { return index < m_connections.size() && !m_connections[index].open; });
}

bool LoopbackServer::IsOpen(size_t index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_connections.size() && m_connections[index].open;
}

// The connection still counts as open until the server thread reads the end of the stream;
// WaitForClosed tells when that has happened.
void LoopbackServer::Drop()
{
    std::lock_guard lock(m_mutex);
    if (!m_connections.empty()) {
        // Shut down, not closed: the descriptor stays ours until the server ends (see readFrom).
        ::shutdown(m_connections.back().fd, SHUT_RDWR);
    }
}

std::optional<LoopbackServer::Frame> LoopbackServer::WaitForFrame(size_t index, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [&] { return m_frames.size() > index; })) {
        return std::nullopt;
    }
    // Copied under the lock, since a later frame may reallocate the vector.
    return m_frames[index];
}

bool LoopbackServer::WaitForFrameCount(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_frames.size() >= count; });
}

size_t LoopbackServer::FrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.size();
}

std::vector<LoopbackServer::Frame> LoopbackServer::Frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

bool LoopbackServer::SawFramingError() const
{
    std::lock_guard lock(m_mutex);
    return m_framingError;
}

bool LoopbackServer::SendJson(std::string_view utf8Json)
{
    return SendRaw(FrameFromJson(utf8Json));
}

bool LoopbackServer::SendRaw(const std::vector<uint8_t>& bytes)
{
    return SendRaw(bytes.data(), bytes.size());
}

bool LoopbackServer::SendRaw(const uint8_t* bytes, size_t length)
{
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        if (m_connections.empty() || !m_connections.back().open) {
            return false;
        }
        fd = m_connections.back().fd;
    }
    // send may take fewer bytes than asked, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the test process.
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Running into the send time limit also ends here; part of the bytes may already be on
        // their way.
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}
