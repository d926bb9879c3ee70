#include "common/platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::mutex guardMutex;
// The guards this process holds, by name, open until it ends.
std::map<std::string, int> heldGuards;

} // namespace

std::string SingleInstance::SocketName(const std::string& name)
{
    return name + "-instance-" + std::to_string(::getuid());
}

bool SingleInstance::Acquire(const std::string& name)
{
    std::lock_guard lock(guardMutex);
    if (heldGuards.count(name) != 0) {
        return true;
    }
    // Close-on-exec: the update script and anything else started from here must not hold the guard.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketName = SocketName(name);
    const size_t length = std::min(socketName.size(), sizeof(address.sun_path) - 1);
    // The leading NUL puts the name in the abstract namespace: no file, gone with the process.
    std::memcpy(address.sun_path + 1, socketName.data(), length);
    const auto addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) != 0) {
        const int error = errno;
        ::close(fd);
        return error != EADDRINUSE;
    }
    heldGuards.emplace(name, fd);
    return true;
}

void SingleInstance::Ensure(const std::string& name)
{
    if (!Acquire(name)) {
        std::_Exit(0);
    }
}
