#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The reference-counted holder of an object that receives events, one per receiving object. Every slot
// bound to it and every delivery in progress holds a reference. Deliveries of one target are not
// serialised; only the owner's destruction stops them, waiting for those in progress on other threads.
class EventTarget
{
public:
    // A new holder for `target` with one reference, the creator's.
    static EventTarget* Create(void* target);

    void AddRef();
    void Release();

    // Called first by the owner's destructor: from now on no handler of the owner is called. Waits while
    // deliveries are in progress on other threads (never for those of the calling thread), clears the
    // target and drops the creator's reference. The holder lives on while slots still refer to it.
    void CloseForOwnerDestruction();

    // Guarded delivery: Enter gives the target to call (null when it has been cleared) or false when the
    // delivery must be dropped; every successful Enter is paired with Leave.
    bool Enter(void** target);
    void Leave();

    int64_t ReferenceCount() const { return m_references.load(); }

private:
    explicit EventTarget(void* target);
    ~EventTarget() = default;

    std::atomic<int64_t> m_references{1};
    int64_t m_inUse = 0;
    bool m_closed = false;
    void* m_target;
    // Never held while a handler runs, so a handler may raise further events of its own target on its own
    // thread without the guard having to be re-entrant.
    std::mutex m_guard;
    std::condition_variable m_idle;
};
