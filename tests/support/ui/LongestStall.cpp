/*
 * Times the gaps between ticks of a repeating 10 ms timer while QTest::qWaitFor runs the event
 * loop. The timer's handler, act and done all run on the calling thread, so a long step in one of
 * them shows as a late tick. Time on the run queue is subtracted from each gap, and the largest
 * remainder is returned.
 */
#include "support/ui/LongestStall.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

// How long the calling thread has waited on the kernel's run queue, from its scheduler statistics; zero where
// the kernel keeps none.
std::chrono::steady_clock::duration waitedForProcessor()
{
    std::ifstream in("/proc/thread-self/schedstat");
    uint64_t running = 0;
    uint64_t waiting = 0;
    if (!(in >> running >> waiting)) {
        return {};
    }
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(waiting));
}

} // namespace

std::optional<std::chrono::milliseconds>
LongestStall(const std::function<bool()>& done, int limitMs, const std::function<void()>& act)
{
    QTimer ticker;
    ticker.setInterval(10);
    auto last = std::chrono::steady_clock::now();
    auto lastWaited = waitedForProcessor();
    std::chrono::steady_clock::duration longest{};
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const auto now = std::chrono::steady_clock::now();
        const auto waited = waitedForProcessor();
        // The timer's own 10 ms stays in the figure: a gap of 250 ms with 40 ms on the run queue
        // counts as 210 ms.
        longest = std::max(longest, (now - last) - (waited - lastWaited));
        last = now;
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
    // A stall is recorded only by the tick that ends it, so the loop must run on after done holds:
    // with seen at 12, until tick 15.
    if (!QTest::qWaitFor([&] { return ticks >= seen + 3; }, 5000)) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}
