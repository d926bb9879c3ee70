/*
 * Checks a thread object that runs a bound handler once per Start. The handler in Body records its
 * call under a mutex, then waits there until the test releases it or a stop is requested, so a
 * test can examine a run that is surely in progress. Tests declare Body before WorkerThread, so
 * the thread is destroyed first and its handler never outlives the data it uses.
 */
#include "common/platform/WorkerThread.h"

#include "common/EventTarget.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// A body that records its runs and can be held inside a run until released.
struct Body
{
    Body()
        : target(EventTarget::Create(this))
    {}
    ~Body() { target->CloseForOwnerDestruction(); }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    void BindTo(WorkerThread& thread)
    {
        thread.Run.Bind(
            [](void* self, void* sender, int32_t, int64_t value) {
                auto* body = static_cast<Body*>(self);
                std::unique_lock lock(body->mutex);
                body->runs++;
                body->lastValue = value;
                body->lastSender = sender;
                body->runThread = std::this_thread::get_id();
                body->changed.notify_all();
                // Waiting gives up the mutex, so the test can read the counters or call Release
                // meanwhile. A stop request does not notify this condition; someone has to call
                // Wake.
                body->changed.wait(
                    lock, [&] { return body->released || static_cast<WorkerThread*>(sender)->StopRequested(); });
                return 0;
            },
            target);
    }
    bool WaitForRuns(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return runs >= count; });
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void Wake()
    {
        // With the mutex held, the notification cannot fall between the handler's check of its
        // condition and its going to sleep.
        std::lock_guard lock(mutex);
        changed.notify_all();
    }

    EventTarget* target;
    std::mutex mutex;
    std::condition_variable changed;
    int runs = 0;
    int64_t lastValue = 0;
    void* lastSender = nullptr;
    std::thread::id runThread;
    bool released = false;
};

bool waitUntilIdle(const WorkerThread& thread)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (thread.IsRunning()) {
        // The deadline turns a run that never ends into a failed check instead of a hanging test.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(WorkerThread, RunsTheBodyOnItsOwnThreadWithTheUserValue)
{
    Body body;
    WorkerThread thread;
    body.BindTo(thread);
    thread.SetUserValue(41);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(body.WaitForRuns(1));
    body.Release();
    ASSERT_TRUE(waitUntilIdle(thread));
    std::lock_guard lock(body.mutex);
    EXPECT_EQ(body.lastValue, 41);
    EXPECT_EQ(body.lastSender, &thread);
    EXPECT_NE(body.runThread, std::this_thread::get_id());
}

TEST(WorkerThread, StartWhileRunningStartsNothing)
{
    Body body;
    WorkerThread thread;
    body.BindTo(thread);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(body.WaitForRuns(1));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start());
    EXPECT_FALSE(thread.Start());
    body.Release();
    ASSERT_TRUE(waitUntilIdle(thread));
    {
        std::lock_guard lock(body.mutex);
        // The refused starts were not queued either: one run is all that happened.
        EXPECT_EQ(body.runs, 1);
    }
    // Once the run has ended the thread can run again.
    ASSERT_TRUE(thread.Start());
    // `released` is still true from the first run, so this one returns without another Release.
    ASSERT_TRUE(body.WaitForRuns(2));
}

TEST(WorkerThread, ShutdownStopsTheRunAndRefusesNewOnes)
{
    Body body;
    WorkerThread thread;
    body.BindTo(thread);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(body.WaitForRuns(1));
    // The body is never released, so only the stop request can end its run. This helper waits for
    // the request and wakes the handler while the main thread is inside Shutdown.
    std::thread waker([&] {
        while (!thread.StopRequested()) {
            std::this_thread::yield();
        }
        body.Wake();
    });
    thread.Shutdown();
    waker.join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Start());
}

TEST(WorkerThread, AnUnboundThreadRunsNothing)
{
    WorkerThread thread;
    // Start succeeds without a handler, and the run simply ends.
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(waitUntilIdle(thread));
}

TEST(WorkerThread, CopiesTakeTheHeaderAndStartIdle)
{
    Body body;
    WorkerThread thread;
    body.BindTo(thread);
    thread.tag = &body;
    const auto copy = thread.CloneObject();
    EXPECT_EQ(copy->tag, &body);
    // The tag is copied but the binding is not, and the two still compare equal.
    EXPECT_FALSE(copy->Run.IsBound());
    EXPECT_FALSE(copy->IsRunning());
    EXPECT_TRUE(copy->Equals(thread));
}

} // namespace
