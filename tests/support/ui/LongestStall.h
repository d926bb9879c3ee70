#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The window's answer time: the longest a 10 ms timer of the UI thread waited, from now (after running `act` from
// the event loop, when given) until `done` holds and the timer has ticked a few more times, so that the paints
// the work asked for are in; nothing when `done` never held within `limitMs`. What the thread waited for a
// processor held by other programs is left out (the kernel counts it): a busy machine, such as CI running tests
// side by side, does not count against the program, while its own work and its own waits do.
std::optional<std::chrono::milliseconds>
LongestStall(const std::function<bool()>& done, int limitMs, const std::function<void()>& act = {});
