#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The per-user single-instance guard: an exclusive lock (flock) on "<name>.lock" in a folder that only this
// user can write, held for the life of the process. A second process of the same user cannot take it; the
// kernel frees it when the holder ends, so a crashed instance leaves nothing stale behind. Another user can
// neither hold it nor put a file of theirs in its place: a folder or file that is not this user's own, or
// that others may write, is not trusted.
class SingleInstance
{
public:
    // The program's own name of the guard.
    static constexpr const char* kName = "vantiro";

    // True when this process holds the guard (it got it now or already held it); false when another
    // process of the same user holds it. A guard that cannot be set up at all (no trusted folder, no file)
    // lets the process run.
    static bool Acquire(const std::string& name = kName);
    // The same in the given folder (tests): it must be this user's own and closed to everyone else.
    static bool Acquire(const std::string& name, const std::filesystem::path& folder);
    // Acquire, and end the process at once with exit code 0 when another instance holds the guard.
    static void Ensure(const std::string& name = kName);

    // The folder of the lock, found without the environment: the user's runtime folder /run/user/<uid>, or
    // else "~/.cache/vantiro" of the user's home in the password database, made owner-only when missing.
    // None when neither is this user's own and closed to others.
    static std::optional<std::filesystem::path> LockFolder();
    static std::string LockFileName(const std::string& name) { return name + ".lock"; }
};
