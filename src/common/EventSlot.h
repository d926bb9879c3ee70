#pragma once

#include "common/EventTarget.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
    // only replaces the handler, so the slot keeps one reference to it.
    void Bind(Handler handler, EventTarget* holder)
    {
        // Built before the lock word is taken and released after it is given back: the word is held only
        // while pointers are exchanged, never while a callable is copied, allocated or destroyed.
        std::shared_ptr<const Handler> replacement;
        if (holder && handler) {
            replacement = std::make_shared<const Handler>(std::move(handler));
        }
        EventTarget* previous = nullptr;
        take();
        m_handler.swap(replacement);
        m_userValue = 0;
        if (holder != m_holder) {
            previous = m_holder;
            m_holder = holder;
            if (holder) {
                holder->AddRef();
            }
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
        std::shared_ptr<const Handler> handler = m_handler;
        EventTarget* holder = m_holder;
        const int32_t userValue = m_userValue;
        if (holder) {
            holder->AddRef();
        }
        giveBack();
        if (!holder) {
            return false;
        }
        // Leave and Release also run when a handler throws: a delivery left counted would make the owner's
        // destructor wait for ever.
        struct Delivery
        {
            EventTarget* holder;
            bool entered = false;
            ~Delivery()
            {
                if (entered) {
                    holder->Leave();
                }
                holder->Release();
            }
        } delivery{holder};
        void* target = nullptr;
        delivery.entered = holder->Enter(&target);
        if (!delivery.entered || !target || !handler) {
            return false;
        }
        (*handler)(target, sender, userValue, args...);
        return true;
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
    std::shared_ptr<const Handler> m_handler;
    EventTarget* m_holder = nullptr;
    int32_t m_userValue = 0;
};
