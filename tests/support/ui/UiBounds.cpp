/*
 * Measures stalls of the calling thread and the size of the live heap. StallsUntil runs the event
 * loop with a 10 ms timer and, at each tick, compares three clocks with their values at the tick
 * before: elapsed time, processor time and run-queue time. LongestStallUntil passes on one of its
 * figures.
 */
#include "support/ui/UiBounds.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>

#if VANTIRO_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace UiBounds {

namespace {

std::chrono::nanoseconds threadTime()
{
    // This clock stands still while the thread sleeps or waits, so busy leaves out blocking calls
    // that wall and own include.
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How long the calling thread has waited on the kernel's run queue, from its scheduler statistics; zero where the
// kernel keeps none.
std::chrono::nanoseconds waitedForProcessor()
{
    std::ifstream in("/proc/thread-self/schedstat");
    uint64_t running = 0;
    uint64_t waiting = 0;
    if (!(in >> running >> waiting)) {
        return {};
    }
    return std::chrono::nanoseconds(waiting);
}

std::chrono::milliseconds inMs(std::chrono::nanoseconds span)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(span);
}

} // namespace

std::optional<Stalls> StallsUntil(const std::function<bool()>& done, int limitMs, const std::function<void()>& act)
{
    QTimer ticker;
    ticker.setInterval(10);
    auto last = std::chrono::steady_clock::now();
    auto lastBusy = threadTime();
    auto lastWaited = waitedForProcessor();
    Stalls longest;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const auto now = std::chrono::steady_clock::now();
        const auto busy = threadTime();
        const auto waited = waitedForProcessor();
        const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last);
        // Each maximum is kept by itself, so the three figures may come from different gaps. For a
        // gap of 300 ms with 50 ms queued and 120 ms of processor time, wall is 300, own 250 and
        // busy 120.
        longest.wall = std::max(longest.wall, inMs(wall));
        longest.own = std::max(longest.own, inMs(wall - (waited - lastWaited)));
        longest.busy = std::max(longest.busy, inMs(busy - lastBusy));
        last = now;
        lastBusy = busy;
        lastWaited = waited;
        ++ticks;
    });
    ticker.start();
    if (act) {
        QTimer::singleShot(0, &ticker, act);
    }
    if (!QTest::qWaitFor(done, limitMs)) {
        return std::nullopt;
    }
    const int seen = ticks;
    // The tick that ends a stall records it, so more ticks are needed after done holds. If they do
    // not come, the test is marked failed but the figures so far are still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= seen + 3; }, 5000));
    return longest;
}

std::optional<std::chrono::milliseconds>
LongestStallUntil(const std::function<bool()>& done, int limitMs, const std::function<void()>& act)
{
    const std::optional<Stalls> stalls = StallsUntil(done, limitMs, act);
    // Nothing is passed on as nothing, so a limit that ran out is not mistaken for a stall of 0
    // ms.
    return stalls ? std::optional(stalls->own) : std::nullopt;
}

int64_t LiveHeapBytes()
{
#if VANTIRO_TEST_ASAN
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    // Large blocks are mapped outside the malloc arenas and counted only in hblkhd, so uordblks
    // alone would miss them.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

} // namespace UiBounds
