/*
 * Carries out the replacement as a chain of steps in which the first failure skips the rest and
 * removes the temporary file, so the target itself changes only at the final rename.
 */
#include "common/platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take fewer bytes than offered, so the loop goes on with the remainder.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

bool AtomicFile::Write(const std::filesystem::path& path, std::string_view bytes)
{
    if (path.empty() || !path.has_filename()) {
        return false;
    }
    std::string temporary = path.parent_path() / ("." + path.filename().string() + ".XXXXXX");
    if (path.parent_path().empty()) {
        temporary = "." + path.filename().string() + ".XXXXXX";
    }
    // mkstemp creates the file with mode 0600.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    struct stat existing
    {
    };
    bool ok = true;
    if (::stat(path.c_str(), &existing) == 0) {
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    }
    // The content is synced before the rename, so the target's name does not come to refer to data
    // still unwritten.
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The close stands first in the expression so that it runs even after a failed step.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}
