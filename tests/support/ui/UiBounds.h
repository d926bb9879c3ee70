#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define VANTIRO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTIRO_TEST_ASAN 1
#endif
#endif

// What the tests that bound the window's work measure: how long the UI thread stays away from its timers, and
// the bytes the heap holds.
namespace UiBounds {

// A sanitizer build runs the same work several times slower (and CI runs it beside other tests): bounds on time
// grow with it.
#if VANTIRO_TEST_ASAN
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The longest one step may hold the window: 200 ms, or 600 ms in a sanitizer build. The faults these bounds guard
// against held the window for seconds to minutes either way.
inline constexpr int kLongestStallMs = kSanitizedBuild ? 600 : 200;

// How long the UI thread kept a 10 ms timer waiting at worst, each the longest between two of its ticks: the time
// that passed (`wall`); that time less what the thread waited for a processor held by other programs (`own`: the
// window's own work and its own waits, so that a busy machine, such as CI running tests side by side, does not
// count against it); and the processor time the thread itself spent (`busy`: the longest step of its own work).
struct Stalls
{
    std::chrono::milliseconds wall{};
    std::chrono::milliseconds own{};
    std::chrono::milliseconds busy{};
};

// The window's stalls from now (after running `act` from the event loop, when given) until `done` holds and the
// timer has ticked a few more times, so that the paints the work asked for are in; nothing when `done` never held
// within `limitMs`.
std::optional<Stalls>
StallsUntil(const std::function<bool()>& done, int limitMs, const std::function<void()>& act = {});
// Their `own` time alone: the window's answer time.
std::optional<std::chrono::milliseconds>
LongestStallUntil(const std::function<bool()>& done, int limitMs, const std::function<void()>& act = {});

// The bytes the program's heap holds in live allocations (under AddressSanitizer its own count, which leaves out
// the freed blocks it keeps in quarantine); not the resident size, which freed pages leave high.
int64_t LiveHeapBytes();

} // namespace UiBounds
