/*
 * Turns the three events of a PackClient into a list that tests can wait on and read. The handlers
 * bound in the constructor pack their arguments into an Event and pass it to record, which runs
 * the hook, then stores the event, raises the count of its kind and wakes the waiters. m_mutex
 * guards the hook, the list and the counts, but is not held while the hook runs.
 */
#include "support/PackEventRecorder.h"

#include "common/ByteBuffer.h"
#include "common/pack/PackClient.h"

PackEventRecorder::PackEventRecorder(PackClient& client)
    : m_target(EventTarget::Create(this))
{
    client.connected.Bind(
        [](void* target, void* sender, int32_t, uint64_t id) {
            Event event;
            event.kind = Kind::Connected;
            event.connection = id;
            event.sender = sender;
            static_cast<PackEventRecorder*>(target)->record(std::move(event));
            return 0;
        },
        m_target);
    client.received.Bind(
        [](void* target, void* sender, int32_t, uint64_t id, const ByteBuffer& body, int32_t length) {
            Event event;
            event.kind = Kind::Received;
            event.connection = id;
            // Kept in the event's own vector, so that tests can read it after the handler has
            // returned.
            event.body = body.Bytes();
            event.length = length;
            event.sender = sender;
            static_cast<PackEventRecorder*>(target)->record(std::move(event));
            return 0;
        },
        m_target);
    client.closed.Bind(
        [](void* target, void* sender, int32_t, uint64_t id, int32_t operation, int32_t errorCode) {
            Event event;
            event.kind = Kind::Closed;
            event.connection = id;
            event.operation = operation;
            event.errorCode = errorCode;
            event.sender = sender;
            static_cast<PackEventRecorder*>(target)->record(std::move(event));
            return 0;
        },
        m_target);
}

PackEventRecorder::~PackEventRecorder()
{
    // Done while the mutex and the list still exist, as handlers reach them through this target.
    m_target->CloseForOwnerDestruction();
}

void PackEventRecorder::SetHook(std::function<void(const Event&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void PackEventRecorder::record(Event event)
{
    // Taken here because record runs on the thread that called the handler.
    event.thread = std::this_thread::get_id();
    std::function<void(const Event&)> hook;
    {
        std::lock_guard lock(m_mutex);
        // The hook runs from a copy outside the lock, so it may itself call Count or SetHook,
        // which take the same non-recursive mutex.
        hook = m_hook;
    }
    // Recorded after the hook, so that a waiter also sees what the hook did.
    if (hook) {
        hook(event);
    }
    std::lock_guard lock(m_mutex);
    ++m_counts[static_cast<size_t>(event.kind)];
    m_events.push_back(std::move(event));
    m_changed.notify_all();
}

bool PackEventRecorder::WaitFor(Kind kind, size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Counts run from construction and are not reset by a wait: to wait for a second Closed event,
    // pass 2, not 1 again.
    return m_changed.wait_for(lock, timeout, [&] { return m_counts[static_cast<size_t>(kind)] >= count; });
}

size_t PackEventRecorder::Count(Kind kind) const
{
    std::lock_guard lock(m_mutex);
    return m_counts[static_cast<size_t>(kind)];
}

std::vector<PackEventRecorder::Event> PackEventRecorder::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<PackEventRecorder::Event> PackEventRecorder::Of(Kind kind) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Event> out;
    for (const Event& e : m_events) {
        if (e.kind == kind) {
            out.push_back(e);
        }
    }
    return out;
}
