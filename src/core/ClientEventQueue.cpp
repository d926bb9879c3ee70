#include "core/ClientEventQueue.h"

#include <memory>
#include <utility>

void ClientEventQueue::Push(const std::shared_ptr<ClientEventQueue>& queue,
                            const Post& post,
                            Deliver deliver,
                            size_t count)
{
    if (count == 0) {
        return;
    }
    {
        const std::lock_guard lock(queue->m_mutex);
        queue->m_queued.push_back({std::make_shared<const Deliver>(std::move(deliver)), count, 0});
        if (queue->m_runPosted) {
            return;
        }
        queue->m_runPosted = true;
    }
    // The run keeps the queue alive and hands itself over again while a long burst lasts, so other work of
    // the UI thread gets its turn in between.
    struct Run
    {
        std::shared_ptr<ClientEventQueue> queue;
        Post post;
        void operator()() const
        {
            if (queue->runSome()) {
                post(Run{queue, post});
            }
        }
    };
    post(Run{queue, post});
}

bool ClientEventQueue::RunNext()
{
    return deliverNext(false);
}

bool ClientEventQueue::runSome()
{
    for (size_t ran = 0; ran < kRunsPerHandOver; ++ran) {
        if (!deliverNext(true)) {
            return false;
        }
    }
    return true;
}

bool ClientEventQueue::deliverNext(bool endsRunWhenEmpty)
{
    std::shared_ptr<const Deliver> deliver;
    size_t index = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_queued.empty()) {
            // Under the lock: an event pushed after this posts a run of its own.
            if (endsRunWhenEmpty) {
                m_runPosted = false;
            }
            return false;
        }
        Queued& oldest = m_queued.front();
        index = oldest.next++;
        if (oldest.next == oldest.count) {
            deliver = std::move(oldest.deliver);
            m_queued.pop_front();
        } else {
            deliver = oldest.deliver;
        }
    }
    (*deliver)(index);
    return true;
}
