/*
 * One thread takes calls from a mutex-guarded queue and runs them outside the lock, so a call may
 * itself Post. Run posts a wrapper that fulfils a promise and waits on its future.
 */
#include "support/TaskLoop.h"

#include <future>
#include <memory>

// m_thread is the last member declared, so the queue, mutex and flag exist before run() touches
// them.
TaskLoop::TaskLoop()
    : m_thread([this] { run(); })
{}

TaskLoop::~TaskLoop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TaskLoop::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    m_changed.notify_all();
}

bool TaskLoop::Run(std::function<void()> call, std::chrono::milliseconds timeout)
{
    // Shared, because the wrapper may still run after Run has timed out and returned.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Post([call = std::move(call), done] {
        call();
        done->set_value();
    });
    return finished.wait_for(timeout) == std::future_status::ready;
}

void TaskLoop::run()
{
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_calls.empty(); });
            // Stopping ends the loop once the queue is empty, not before.
            if (m_calls.empty()) {
                return;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}
