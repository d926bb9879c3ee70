#pragma once

#include "common/EventSlot.h"
#include "common/ObjectClass.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

// A worker thread with a bound body: Start runs the bound `Run` event once on a new thread, handing it the
// thread's 64-bit user value. One run at a time: Start while a run is in progress starts nothing. A body that
// loops or waits checks StopRequested; Shutdown asks the run to stop and joins it. The thread object is not
// copied with its owner: copies and comparisons deal with the header only, and a copy starts idle.
class WorkerThread : public ObjectClass<WorkerThread>
{
public:
    // The class protocol registers and hashes this name; it stays whatever the class is called.
    static constexpr std::string_view kClassName = "rg_XianChengLei";

    WorkerThread() = default;
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void CopyContent(const WorkerThread& source) { CopyHeaderFrom(source); }
    bool ContentEquals(const WorkerThread& /*other*/) const { return true; }

    // Starts a run; false, and nothing happens, while a run is in progress or after Shutdown.
    bool Start();
    bool IsRunning() const { return m_running.load(); }
    // Asks the run in progress to stop and waits for it to end; later Starts start nothing. Called from the
    // run's own thread it only asks.
    void Shutdown();
    bool StopRequested() const { return m_stop.load(); }

    // Written by the starter before Start, read by the body (the notice panel's mode).
    void SetUserValue(int64_t value) { m_userValue.store(value); }
    int64_t UserValue() const { return m_userValue.load(); }

    // Raised on the worker thread with the user value as it was at the start.
    EventSlot<int64_t> Run;

private:
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_userValue{0};
};
