#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "core/ServerMessage.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Records the request bodies the client hands to its frame sender, through the request sink. The loopback
// server's recorder offers the same two calls, so a test switches to real frames over a socket by changing
// the one `using RequestCapture` line below.
class SinkCapture
{
public:
    SinkCapture()
    {
        SetRequestSink([this](const ByteBuffer& body) {
            const std::lock_guard lock(m_mutex);
            m_bodies.push_back(body);
            m_arrived.notify_all();
        });
    }
    ~SinkCapture() { SetRequestSink(nullptr); }
    SinkCapture(const SinkCapture&) = delete;
    SinkCapture& operator=(const SinkCapture&) = delete;

    // The bodies of the next `count` requests in the order sent, waiting a bounded time for them; fewer when
    // they do not come.
    std::vector<ByteBuffer> TakeBodies(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return m_bodies.size() >= count; });
        const size_t taken = std::min(count, m_bodies.size());
        std::vector<ByteBuffer> out(m_bodies.begin(), m_bodies.begin() + static_cast<std::ptrdiff_t>(taken));
        m_bodies.erase(m_bodies.begin(), m_bodies.begin() + static_cast<std::ptrdiff_t>(taken));
        return out;
    }

    // The number of requests recorded and not yet taken.
    size_t Pending()
    {
        const std::lock_guard lock(m_mutex);
        return m_bodies.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<ByteBuffer> m_bodies;
};

using RequestCapture = SinkCapture;
