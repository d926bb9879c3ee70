#pragma once

#include "common/EventTarget.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PackClient;

// Binds itself to a PackClient's three events and records what arrives, for tests that wait on them with a
// bounded time. An optional hook runs inside each handler (to call the client from a handler).
class PackEventRecorder
{
public:
    static constexpr std::chrono::milliseconds kWait{5000};

    enum class Kind
    {
        Connected,
        Received,
        Closed,
    };

    struct Event
    {
        Kind kind = Kind::Connected;
        uint64_t connection = 0;
        std::vector<uint8_t> body; // Received
        int32_t length = 0;        // Received
        int32_t operation = 0;     // Closed
        int32_t errorCode = 0;     // Closed
        void* sender = nullptr;
        std::thread::id thread;
    };

    explicit PackEventRecorder(PackClient& client);
    PackEventRecorder(const PackEventRecorder&) = delete;
    PackEventRecorder& operator=(const PackEventRecorder&) = delete;
    ~PackEventRecorder();

    // Runs inside every handler, after the event is recorded, without the recorder's lock held.
    void SetHook(std::function<void(const Event&)> hook);

    // Waits until `count` events of `kind` have arrived.
    bool WaitFor(Kind kind, size_t count = 1, std::chrono::milliseconds timeout = kWait);
    size_t Count(Kind kind) const;
    std::vector<Event> Events() const;
    std::vector<Event> Of(Kind kind) const;

private:
    void record(Event event);

    EventTarget* m_target;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::array<size_t, 3> m_counts{};
    std::function<void(const Event&)> m_hook;
};
