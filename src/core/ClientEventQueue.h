#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The client's events on their way to the UI thread. Events are queued here and one queued call on the UI
// thread runs them, a bounded number at a time, so that a burst of frames costs one hand-over rather than one
// per frame; the frames of one read are queued at once. The UI thread may also run what is queued sooner (a
// reconnect delivers the old connection's close before it starts the new one), from inside an event too.
// Either way the events run in the order they were handed over, each once.
class ClientEventQueue
{
public:
    using Post = std::function<void(std::function<void()>)>;
    // Delivers the event of the index given, of those queued together.
    using Deliver = std::function<void(size_t)>;

    // Any thread: queues `count` events, delivered by `deliver(0)` to `deliver(count - 1)`; posts a run to the UI
    // thread through `post` unless one is already waiting.
    static void Push(const std::shared_ptr<ClientEventQueue>& queue, const Post& post, Deliver deliver, size_t count);
    // UI thread: delivers the oldest queued event; false when there was none.
    bool RunNext();

    static constexpr size_t kRunsPerHandOver = 256;

private:
    // Events queued together: the next is taken off before it is delivered, so that a delivery that runs the queue
    // itself goes on with the one after it.
    struct Queued
    {
        std::shared_ptr<const Deliver> deliver;
        size_t count = 0;
        size_t next = 0;
    };

    // UI thread: runs up to kRunsPerHandOver events; true when more are waiting (the run stays scheduled).
    bool runSome();
    // UI thread: takes the oldest event off the queue and delivers it; false when there was none, and then, for
    // the posted run, the run ends.
    bool deliverNext(bool endsRunWhenEmpty);

    std::mutex m_mutex;
    std::deque<Queued> m_queued;
    bool m_runPosted = false;
};
