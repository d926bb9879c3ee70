#pragma once

#include "common/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

// Bytes kept on disk instead of in memory, in a file that has no name: it is made in a folder and unlinked at
// once, so nothing is left behind however the program ends, and the space goes back when the object does.
// Appending is for the one thread that fills it; once filled it may be read from any thread.
class SpilledBytes
{
public:
    // An empty store in `folder` (owner-only, like the file); null when no file can be made there.
    static std::unique_ptr<SpilledBytes> Create(const std::filesystem::path& folder);
    ~SpilledBytes();
    SpilledBytes(const SpilledBytes&) = delete;
    SpilledBytes& operator=(const SpilledBytes&) = delete;

    // False when the bytes could not all be written (the store is then of no use).
    bool Append(const uint8_t* data, size_t size);
    uint64_t Size() const { return m_size; }
    // All the bytes; nothing when they cannot be read back whole.
    std::optional<ByteBuffer> ReadAll() const;

private:
    explicit SpilledBytes(int descriptor);

    int m_descriptor;
    uint64_t m_size = 0;
};
