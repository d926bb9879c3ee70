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

// How long the UI thread kept a 10 ms timer waiting at worst: the time between two of its ticks (`wall`), and the
// processor time the UI thread itself spent between two ticks (`busy`), which leaves out the time another program
// held the processor, so that it is the longest step of the window's own work.
struct Stalls
{
    std::chrono::milliseconds wall{};
    std::chrono::milliseconds busy{};
};

// The window's stalls from now until `done` holds and the timer has ticked a few more times; nothing when `done`
// never held within `limitMs`.
std::optional<Stalls> StallsUntil(const std::function<bool()>& done, int limitMs);
// Their wall time alone.
std::optional<std::chrono::milliseconds> LongestStallUntil(const std::function<bool()>& done, int limitMs);

// The bytes the program's heap holds in live allocations (under AddressSanitizer its own count, which leaves out
// the freed blocks it keeps in quarantine); not the resident size, which freed pages leave high.
int64_t LiveHeapBytes();

} // namespace UiBounds
