#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The client's events on their way to the UI thread. Events are queued here and one queued call on the UI
// thread runs them, a bounded number at a time, so that a burst of frames costs one hand-over rather than one
// per frame. The UI thread may also run what is queued sooner (a reconnect delivers the old connection's close
// before it starts the new one). Either way the events run in the order they were handed over, each once.
class ClientEventQueue
{
public:
    using Post = std::function<void(std::function<void()>)>;

    // Any thread: queues `call`; posts a run to the UI thread through `post` unless one is already waiting.
    static void Push(const std::shared_ptr<ClientEventQueue>& queue, const Post& post, std::function<void()> call);
    // UI thread: runs the oldest queued call; false when there was none.
    bool RunNext();

    static constexpr size_t kRunsPerHandOver = 256;

private:
    // UI thread: runs up to kRunsPerHandOver calls; true when more are waiting (the run stays scheduled).
    bool runSome();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
    bool m_runPosted = false;
};
