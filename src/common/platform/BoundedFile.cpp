/*
 * Reads a whole file under a byte bound, or opens one for the caller to read. Both ways open first
 * and then examine the descriptor, so the check and the reading concern the same file even if the
 * path is replaced in between. Read reports a failure as an outcome and logs it unless the file is
 * missing, while OpenRegular answers -1 without logging.
 */
#include "common/platform/BoundedFile.h"

#include "common/platform/ProgramLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr size_t kReadStep = 64 * 1024;

void tell(const std::filesystem::path& path, const std::string& why)
{
    ProgramLog::Write("file \"" + path.string() + "\" not read: " + why);
}

// Closes the descriptor on every return path unless Release has handed it out. It cannot be
// copied, since two owners would close the same descriptor twice.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// O_NONBLOCK: opening a FIFO with no writer, or a device, returns at once, so that fstat can refuse it.
int openWithoutWaiting(const std::filesystem::path& path)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

BoundedFile::Result BoundedFile::Read(const std::filesystem::path& path, size_t mostBytes, size_t padding)
{
    Result result;
    Descriptor file(openWithoutWaiting(path));
    if (file.Get() < 0) {
        // Saved at once, because the calls that build the log line may overwrite errno.
        const int error = errno;
        result.outcome = error == ENOENT ? Outcome::Missing : Outcome::Failed;
        if (error != ENOENT) {
            tell(path, std::string("cannot be opened: ") + std::strerror(error));
        }
        return result;
    }
    struct stat info
    {
    };
    if (::fstat(file.Get(), &info) != 0) {
        result.outcome = Outcome::Failed;
        tell(path, std::string("cannot be examined: ") + std::strerror(errno));
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.outcome = Outcome::NotAFile;
        tell(path, "not a regular file");
        return result;
    }
    const auto tooLarge = [&] {
        result.outcome = Outcome::TooLarge;
        tell(path, "larger than " + std::to_string(mostBytes) + " bytes");
        return result;
    };
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > mostBytes) {
        return tooLarge();
    }
    // The size fstat tells is where reading starts, not a promise: a file may grow while it is read, and some
    // (those of /proc) tell 0. One byte past the bound shows a file that is longer than it.
    const size_t expected = static_cast<size_t>(info.st_size);
    std::string bytes;
    bytes.reserve(expected + 1 + padding);
    // The extra byte lets a file of unchanged size finish without growing the buffer: for 100
    // bytes, a read can fill 100 of 101 and the next one finds the end.
    bytes.resize(expected + 1);
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // Adds kReadStep or doubles, whichever is more, up to mostBytes + 1: a file stated as
            // 0 bytes starts with 1 and goes to 65537 if the bound allows. Since done is at most
            // mostBytes here, there is room to grow, and read is not asked for 0 bytes, which
            // would look like the end of the file.
            bytes.resize(std::min(mostBytes + 1, bytes.size() + std::max(kReadStep, bytes.size())));
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result.outcome = Outcome::Failed;
            tell(path, std::string("cannot be read: ") + std::strerror(errno));
            return result;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
        if (done > mostBytes) {
            return tooLarge();
        }
    }
    bytes.resize(done);
    // Growth in the loop may have used up the padding reserved at the start.
    if (bytes.capacity() < done + padding) {
        bytes.reserve(done + padding);
    }
    result.outcome = Outcome::Read;
    result.bytes = std::move(bytes);
    return result;
}

int BoundedFile::OpenRegular(const std::filesystem::path& path)
{
    Descriptor file(openWithoutWaiting(path));
    struct stat info
    {
    };
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    // From here the caller owns the descriptor and must close it; on the refusal above, the
    // destructor does.
    return file.Release();
}
