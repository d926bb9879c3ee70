#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A stand-in for the UI thread in tests without Qt: one thread that runs posted calls one at a time, in the
// order posted. Post is what an executor hands a call to; Run runs a call there and waits for it.
class TaskLoop
{
public:
    TaskLoop();
    TaskLoop(const TaskLoop&) = delete;
    TaskLoop& operator=(const TaskLoop&) = delete;
    // Runs what is still queued, then ends the thread.
    ~TaskLoop();

    void Post(std::function<void()> call);
    // Runs `call` on the loop's thread after everything posted before it; false when it did not finish in time.
    bool Run(std::function<void()> call, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until everything posted so far has run.
    bool Drain(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return Run([] {}, timeout);
    }
    std::thread::id ThreadId() const { return m_thread.get_id(); }
    std::function<void(std::function<void()>)> Executor()
    {
        return [this](std::function<void()> call) { Post(std::move(call)); };
    }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
    bool m_stopping = false;
    std::thread m_thread;
};
