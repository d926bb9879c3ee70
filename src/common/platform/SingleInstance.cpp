#include "common/platform/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex guardMutex;
// The locks this process holds, by path, open until it ends.
std::map<std::string, int> heldGuards;

// A folder (not a link to one) of this user that no one else may write into or list.
bool isOwnClosedFolder(const fs::path& folder)
{
    struct stat info
    {
    };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 077) == 0;
}

// A folder (not a link to one) of this user into which no one else may write.
bool isOwnFolder(const fs::path& folder)
{
    struct stat info
    {
    };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 022) == 0;
}

// Makes `folder` when missing; one of this user's own is closed to others, one of another user is not used.
bool ensureOwnClosedFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return isOwnClosedFolder(folder);
}

std::optional<fs::path> homeFolder()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return fs::path(found->pw_dir);
}

// -1: the lock is held by another process; otherwise the open, locked descriptor, or -2 when no lock could be
// set up.
int lockIn(const fs::path& folder, const std::string& fileName)
{
    if (!isOwnClosedFolder(folder)) {
        return -2;
    }
    const fs::path path = folder / fileName;
    // Close-on-exec: the update helper and anything else started from here must not hold the guard.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        return -2;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -2;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? -1 : -2;
    }
    return fd;
}

} // namespace

std::optional<fs::path> SingleInstance::LockFolder()
{
    const fs::path runtime = fs::path("/run/user") / std::to_string(::geteuid());
    if (isOwnClosedFolder(runtime)) {
        return runtime;
    }
    const std::optional<fs::path> home = homeFolder();
    if (!home) {
        return std::nullopt;
    }
    // Every folder on the way must be this user's own and closed to others' writes.
    const fs::path cache = *home / ".cache";
    const fs::path folder = cache / "vantiro";
    struct stat homeInfo
    {
    };
    if (::stat(home->c_str(), &homeInfo) != 0 || !S_ISDIR(homeInfo.st_mode) || homeInfo.st_uid != ::geteuid()
        || (homeInfo.st_mode & 022) != 0) {
        return std::nullopt;
    }
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    if (!isOwnFolder(cache) || !ensureOwnClosedFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

bool SingleInstance::Acquire(const std::string& name)
{
    const std::optional<fs::path> folder = LockFolder();
    return !folder || Acquire(name, *folder);
}

bool SingleInstance::Acquire(const std::string& name, const fs::path& folder)
{
    std::lock_guard lock(guardMutex);
    const std::string key = (folder / LockFileName(name)).string();
    if (heldGuards.count(key) != 0) {
        return true;
    }
    const int fd = lockIn(folder, LockFileName(name));
    if (fd == -1) {
        return false;
    }
    if (fd >= 0) {
        heldGuards.emplace(key, fd);
    }
    return true;
}

void SingleInstance::Ensure(const std::string& name)
{
    if (!Acquire(name)) {
        std::_Exit(0);
    }
}
