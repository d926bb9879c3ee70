#include "support/ui/UiBounds.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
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
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

std::optional<Stalls> StallsUntil(const std::function<bool()>& done, int limitMs)
{
    QTimer ticker;
    ticker.setInterval(10);
    auto last = std::chrono::steady_clock::now();
    auto lastBusy = threadTime();
    Stalls longest;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const auto now = std::chrono::steady_clock::now();
        const auto busy = threadTime();
        longest.wall = std::max(longest.wall, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
        longest.busy = std::max(longest.busy, std::chrono::duration_cast<std::chrono::milliseconds>(busy - lastBusy));
        last = now;
        lastBusy = busy;
        ++ticks;
    });
    ticker.start();
    if (!QTest::qWaitFor(done, limitMs)) {
        return std::nullopt;
    }
    const int seen = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= seen + 3; }, 5000));
    return longest;
}

std::optional<std::chrono::milliseconds> LongestStallUntil(const std::function<bool()>& done, int limitMs)
{
    const std::optional<Stalls> stalls = StallsUntil(done, limitMs);
    return stalls ? std::optional(stalls->wall) : std::nullopt;
}

int64_t LiveHeapBytes()
{
#if VANTIRO_TEST_ASAN
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

} // namespace UiBounds
