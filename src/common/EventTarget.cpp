#include "common/EventTarget.h"

#include <algorithm>
#include <vector>

namespace {

// Deliveries in progress on this thread, per target: the owner's destructor does not wait for them. They nest a few
// deep at most, so a short list kept between deliveries serves every frame without allocating.
struct DeliveriesHere
{
    const EventTarget* target;
    int64_t count;
};
thread_local std::vector<DeliveriesHere> t_deliveriesHere;

std::vector<DeliveriesHere>::iterator deliveriesHere(const EventTarget* target)
{
    return std::find_if(t_deliveriesHere.begin(), t_deliveriesHere.end(), [target](const DeliveriesHere& here) {
        return here.target == target;
    });
}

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
        const auto here = deliveriesHere(this);
        const int64_t mine = here == t_deliveriesHere.end() ? 0 : here->count;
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
    if (const auto here = deliveriesHere(this); here != t_deliveriesHere.end()) {
        ++here->count;
    } else {
        t_deliveriesHere.push_back({this, 1});
    }
    ++m_inUse;
    *target = m_target;
    return true;
}

void EventTarget::Leave()
{
    std::lock_guard lock(m_guard);
    --m_inUse;
    if (const auto here = deliveriesHere(this); here != t_deliveriesHere.end() && --here->count == 0) {
        *here = t_deliveriesHere.back();
        t_deliveriesHere.pop_back();
    }
    if (m_closed) {
        m_idle.notify_all();
    }
}
