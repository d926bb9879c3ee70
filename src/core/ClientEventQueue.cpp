#include "core/ClientEventQueue.h"

#include <memory>
#include <utility>

void ClientEventQueue::Push(const std::shared_ptr<ClientEventQueue>& queue,
                            const Post& post,
                            std::function<void()> call)
{
    {
        const std::lock_guard lock(queue->m_mutex);
        queue->m_calls.push_back(std::move(call));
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
    std::function<void()> call;
    {
        const std::lock_guard lock(m_mutex);
        if (m_calls.empty()) {
            return false;
        }
        call = std::move(m_calls.front());
        m_calls.pop_front();
    }
    call();
    return true;
}

bool ClientEventQueue::runSome()
{
    for (size_t ran = 0; ran < kRunsPerHandOver; ++ran) {
        std::function<void()> call;
        {
            const std::lock_guard lock(m_mutex);
            if (m_calls.empty()) {
                m_runPosted = false;
                return false;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
    return true;
}
