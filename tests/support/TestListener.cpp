/*
 * Opens, binds and listens on an IPv4 socket, then asks the system which port it got. Failures go
 * through one lambda that closes the descriptor, fills in the reason and returns -1. On success
 * the caller owns the descriptor.
 */
#include "support/TestListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int OpenTestListener(const std::string& address, uint16_t port, uint16_t* boundPort, std::string* error)
{
    const auto fail = [error](int fd, const std::string& reason) {
        // Saved first, because close may overwrite errno before the message is built.
        const int cause = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        if (error) {
            *error = reason + ": " + std::strerror(cause);
        }
        return -1;
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fail(fd, "no socket");
    }
    // A fixed port (the demo's) can be taken again at once after a restart.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        // inet_pton does not set errno for malformed text, so the message would otherwise quote an
        // unrelated error.
        errno = EINVAL;
        return fail(fd, "not an IPv4 address: " + address);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        return fail(fd, "cannot listen on " + address + ":" + std::to_string(port));
    }
    socklen_t size = sizeof where;
    // getsockname overwrites `where` with the bound address, so a request for port 0 ends with the
    // port the system chose.
    if (::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        return fail(fd, "cannot listen");
    }
    if (boundPort) {
        *boundPort = ntohs(where.sin_port);
    }
    return fd;
}
