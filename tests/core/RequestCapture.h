#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "common/pack/PackClient.h"
#include "core/ServerMessage.h"
#include "support/LoopbackServer.h"
#include "support/PackEventRecorder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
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
            return true;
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

// Records the request bodies as frames that reach a loopback server over a real socket: the request sink is
// a PackClient connected to it, as in the running program.
class LoopbackCapture
{
public:
    LoopbackCapture()
        : m_events(m_client)
    {
        m_client.Start(LoopbackServer::Address(), m_server.Port());
        EXPECT_TRUE(m_events.WaitFor(PackEventRecorder::Kind::Connected)) << "no connection to the test server";
        SetRequestSink([this](const ByteBuffer& body) { return m_client.Send(body.Data(), body.Size(), 0); });
    }
    ~LoopbackCapture()
    {
        SetRequestSink(nullptr);
        m_client.Stop();
    }
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    // The bodies of the next `count` requests in the order sent, waiting a bounded time for them; fewer when
    // they do not come.
    std::vector<ByteBuffer> TakeBodies(size_t count)
    {
        m_server.WaitForFrameCount(m_taken + m_markers + count);
        std::vector<ByteBuffer> fresh = requestsFrom(m_taken, count);
        m_taken += fresh.size();
        return fresh;
    }

    // The number of requests that reached the server and were not yet taken. A marker frame sent behind them
    // on the same connection makes sure every earlier frame has arrived before they are counted.
    size_t Pending()
    {
        const ByteBuffer marker = markerBody();
        m_client.Send(marker.Data(), marker.Size(), 0);
        ++m_markers;
        m_server.WaitForFrameCount(m_taken + m_markers);
        size_t requests = 0;
        size_t markersSeen = 0;
        for (const LoopbackServer::Frame& frame : m_server.Frames()) {
            if (frame.json == kMarker) {
                if (++markersSeen == m_markers) {
                    break;
                }
            } else {
                ++requests;
            }
        }
        return requests - m_taken;
    }

private:
    static constexpr const char* kMarker = R"({"type":"capture_marker"})";

    static ByteBuffer markerBody()
    {
        ByteBuffer body;
        body.AppendUtf16(Text(kMarker));
        return body;
    }

    // Up to `count` request bodies after the first `skip` requests, in arrival order.
    std::vector<ByteBuffer> requestsFrom(size_t skip, size_t count) const
    {
        std::vector<ByteBuffer> out;
        size_t index = 0;
        for (const LoopbackServer::Frame& frame : m_server.Frames()) {
            if (frame.json == kMarker) {
                continue;
            }
            if (index++ < skip) {
                continue;
            }
            if (out.size() == count) {
                break;
            }
            out.emplace_back(frame.body);
        }
        return out;
    }

    LoopbackServer m_server;
    PackClient m_client;
    PackEventRecorder m_events;
    size_t m_taken = 0;
    size_t m_markers = 0;
};

using RequestCapture = LoopbackCapture;
