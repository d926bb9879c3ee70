/*
 * Stores bytes in an unlinked file that is reached through its descriptor alone. Append writes at
 * m_size and ReadAll reads from zero up to m_size, both with explicit offsets, so neither depends
 * on a shared file position.
 */
#include "common/platform/SpilledBytes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

std::unique_ptr<SpilledBytes> SpilledBytes::Create(const std::filesystem::path& folder)
{
    // mkostemp writes the chosen name over the X's, and unlink needs that changed text.
    std::string name = (folder / ".spill-XXXXXX").string();
    // mkostemp makes the file with mode 0600; it is unlinked before anyone else can learn its name's use.
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    ::unlink(name.c_str());
    return std::unique_ptr<SpilledBytes>(new SpilledBytes(descriptor));
}

SpilledBytes::SpilledBytes(int descriptor)
    : m_descriptor(descriptor)
{}

SpilledBytes::~SpilledBytes()
{
    ::close(m_descriptor);
}

bool SpilledBytes::Append(const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(m_descriptor, data, size, static_cast<off_t>(m_size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take fewer bytes than asked: if 3 of 10 go out, the next round writes the
        // other 7 from the new m_size.
        data += written;
        size -= static_cast<size_t>(written);
        m_size += static_cast<uint64_t>(written);
    }
    return true;
}

std::optional<ByteBuffer> SpilledBytes::ReadAll() const
{
    ByteBuffer bytes;
    bytes.Bytes().resize(static_cast<size_t>(m_size));
    size_t done = 0;
    while (done < bytes.Size()) {
        const ssize_t read = ::pread(m_descriptor, bytes.Data() + done, bytes.Size() - done, static_cast<off_t>(done));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ends before m_size, so no short buffer is returned.
        if (read <= 0) {
            return std::nullopt;
        }
        done += static_cast<size_t>(read);
    }
    return bytes;
}
