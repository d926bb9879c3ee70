#include "common/EventTarget.h"

#include <unordered_map>

namespace {

// Deliveries in progress on this thread, per target: the owner's destructor does not wait for them.
thread_local std::unordered_map<const EventTarget*, int64_t> t_deliveriesHere;

} // namespace

EventTarget* EventTarget::Create(void* target)
{
    return new EventTarget(target);
}

EventTarget::EventTarget(void* target)
    : m_target(target)
{}

void EventTarget::AddRef()
{
    m_references.fetch_add(1, std::memory_order_relaxed);
}

void EventTarget::Release()
{
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void EventTarget::CloseForOwnerDestruction()
{
    {
        std::unique_lock lock(m_guard);
        if (m_closed) {
            return;
        }
        m_closed = true;
        const auto here = t_deliveriesHere.find(this);
        const int64_t mine = here == t_deliveriesHere.end() ? 0 : here->second;
        m_idle.wait(lock, [&] { return m_inUse <= mine; });
        m_target = nullptr;
    }
    Release();
}

bool EventTarget::Enter(void** target)
{
    std::lock_guard lock(m_guard);
    if (m_closed) {
        return false;
    }
    // The entry may allocate: count the delivery only once it is recorded for this thread.
    ++t_deliveriesHere[this];
    ++m_inUse;
    *target = m_target;
    return true;
}

void EventTarget::Leave()
{
    std::lock_guard lock(m_guard);
    --m_inUse;
    if (--t_deliveriesHere[this] == 0) {
        t_deliveriesHere.erase(this);
    }
    if (m_closed) {
        m_idle.notify_all();
    }
}
