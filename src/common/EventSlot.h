#pragma once

#include "common/EventTarget.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// One bindable event of an object (a control, a clock, a worker thread, the PACK client, a connection-event
// object). A handler is called with the receiving object, the object that raised the event and the slot's
// user value first, then the event's own arguments.
template <typename... Args> class EventSlot
{
public:
    using Handler = std::function<int32_t(void* target, void* sender, int32_t userValue, Args...)>;

    EventSlot() = default;
    EventSlot(const EventSlot&) = delete;
    EventSlot& operator=(const EventSlot&) = delete;
    ~EventSlot() { Bind({}, nullptr); }

    // Binds `handler` for `holder` (user value 0); no holder unbinds. Binding the holder already bound
    // only replaces the handler.
    void Bind(Handler handler, EventTarget* holder)
    {
        EventTarget* previous = nullptr;
        take();
        if (holder) {
            m_handler = std::move(handler);
            m_userValue = 0;
            if (holder == m_holder) {
                giveBack();
                return;
            }
            previous = m_holder;
            m_holder = holder;
            holder->AddRef();
        } else {
            m_handler = nullptr;
            m_userValue = 0;
            previous = m_holder;
            m_holder = nullptr;
        }
        giveBack();
        if (previous) {
            previous->Release();
        }
    }

    void Unbind() { Bind({}, nullptr); }

    bool IsBound() const
    {
        take();
        const bool bound = m_holder != nullptr;
        giveBack();
        return bound;
    }

    // Calls the bound handler once, or not at all when nothing is bound or the receiver's owner is being
    // destroyed. Returns whether a handler ran.
    bool Deliver(void* sender, Args... args) const
    {
        take();
        Handler handler = m_handler;
        EventTarget* holder = m_holder;
        const int32_t userValue = m_userValue;
        if (holder) {
            holder->AddRef();
        }
        giveBack();
        if (!holder) {
            return false;
        }
        void* target = nullptr;
        bool called = false;
        if (holder->Enter(&target)) {
            if (target && handler) {
                handler(target, sender, userValue, args...);
                called = true;
            }
            holder->Leave();
        }
        holder->Release();
        return called;
    }

private:
    void take() const
    {
        while (m_lockWord.fetch_sub(1, std::memory_order_acquire) != 1) {
            while (m_lockWord.load(std::memory_order_relaxed) <= 0) {
                std::this_thread::yield();
            }
        }
    }
    void giveBack() const { m_lockWord.store(1, std::memory_order_release); }

    mutable std::atomic<int64_t> m_lockWord{1};
    Handler m_handler;
    EventTarget* m_holder = nullptr;
    int32_t m_userValue = 0;
};
