#pragma once

#include <string>

// The per-user single-instance guard: an abstract Unix socket whose name carries the user id, bound for the
// life of the process. A second process of the same user cannot bind it; the kernel frees it when the
// holder ends, so a crashed instance leaves nothing stale behind.
class SingleInstance
{
public:
    // The program's own name of the guard.
    static constexpr const char* kName = "vantiro";

    // True when this process holds the guard (it got it now or already held it); false when another
    // process of the same user holds it. A guard that cannot be set up at all (no socket) lets the process
    // run.
    static bool Acquire(const std::string& name = kName);
    // Acquire, and end the process at once with exit code 0 when another instance holds the guard.
    static void Ensure(const std::string& name = kName);
    // The socket name for `name` and the current user (without the leading NUL of the abstract namespace).
    static std::string SocketName(const std::string& name);
};
