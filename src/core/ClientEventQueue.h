#pragma once

#include <deque>
#include <functional>
#include <mutex>

// The client's events on their way to the UI thread. Each event handed over is queued here and one run of
// RunNext is posted to the UI thread for it; the UI thread may also run what is queued sooner (a reconnect
// delivers the old connection's close before it starts the new one). Either way the events run in the order
// they were handed over, each once.
class ClientEventQueue
{
public:
    // Any thread.
    void Push(std::function<void()> call);
    // UI thread: runs the oldest queued call; false when there was none.
    bool RunNext();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};
