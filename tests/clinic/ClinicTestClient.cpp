/*
 * Talks to the clinic as a network client over a loopback TCP socket. Received bytes gather in
 * m_inbox, and Next cuts one message at a time from its front, calling readMore when a frame is
 * incomplete. Next and WaitForClose turn their timeout into a fixed deadline, so repeated reads
 * cannot stretch the wait. m_closed records that the connection has ended.
 */
#include "clinic/ClinicTestClient.h"

#include "support/TestFrames.h"
#include "support/clinic/ClinicJson.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ClinicTestClient::ClinicTestClient(uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        // With m_fd at -1, later sends and reads return false instead of using a closed
        // descriptor.
        m_fd = -1;
    }
}

ClinicTestClient::~ClinicTestClient()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool ClinicTestClient::SendBytes(const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // send may take only part of the data, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE would end the test
        // process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return m_fd >= 0;
}

bool ClinicTestClient::SendBody(const uint8_t* body, size_t length)
{
    return SendBytes(FrameFromBody(std::vector<uint8_t>(body, body + length)));
}

bool ClinicTestClient::readMore(std::chrono::steady_clock::time_point deadline)
{
    if (m_fd < 0 || m_closed) {
        return false;
    }
    // Rounded up, so 0.4 ms left waits 1 ms and does not count as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    pollfd wait{m_fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
        // An interrupted wait is no failure: the caller loops and comes back with the same
        // deadline.
        return true;
    }
    if (ready <= 0) {
        return false;
    }
    uint8_t buffer[64 * 1024];
    const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
        m_closed = true;
        return false;
    }
    m_inbox.insert(m_inbox.end(), buffer, buffer + got);
    return true;
}

std::optional<Json::Value> ClinicTestClient::Next(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (m_inbox.size() >= 4) {
            const uint32_t header = m_inbox[0] | (static_cast<uint32_t>(m_inbox[1]) << 8)
                                    | (static_cast<uint32_t>(m_inbox[2]) << 16)
                                    | (static_cast<uint32_t>(m_inbox[3]) << 24);
            // The header is little-endian with the body length in its low 22 bits. Bytes 0A 00 00
            // 00 mean 10 body bytes, so the frame is complete at 14.
            const size_t length = header & 0x3FFFFF;
            // The frame stays in the inbox, so later calls stop at it too.
            if ((header >> 22) != 0) {
                return std::nullopt;
            }
            if (m_inbox.size() >= 4 + length) {
                const std::string text = Utf16LeToUtf8(m_inbox.data() + 4, length);
                m_inbox.erase(m_inbox.begin(), m_inbox.begin() + static_cast<std::ptrdiff_t>(4 + length));
                return ParseJsonObject(text);
            }
        }
        if (!readMore(deadline)) {
            return std::nullopt;
        }
    }
}

bool ClinicTestClient::WaitForClose(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed) {
        m_inbox.clear();
        // readMore returns false for both a timeout and a close; m_closed tells them apart.
        if (!readMore(deadline) && !m_closed) {
            return false;
        }
    }
    return true;
}
