#include "common/platform/WorkerThread.h"

WorkerThread::~WorkerThread()
{
    Shutdown();
    Run.Unbind();
    // Only a run that destroys its own thread object is left here; it ends on its own.
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

bool WorkerThread::Start()
{
    std::lock_guard lock(m_mutex);
    if (m_stop.load() || m_running.load()) {
        return false;
    }
    // The previous run has ended; its thread is joined before the next one takes the handle.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_running.store(true);
    const int64_t value = m_userValue.load();
    m_thread = std::thread([this, value] {
        Run.Deliver(this, value);
        m_running.store(false);
    });
    return true;
}

void WorkerThread::Shutdown()
{
    std::thread finished;
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true);
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
            finished = std::move(m_thread);
        }
    }
    if (finished.joinable()) {
        finished.join();
    }
}
