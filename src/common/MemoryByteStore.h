#pragma once

#include "common/ByteBuffer.h"
#include "common/ByteStore.h"

#include <limits>

// A byte store in memory: writes append to the buffer, reads take bytes from the front onwards. A capacity
// bounds what a write may add, so that a store can refuse to grow.
class MemoryByteStore : public ByteStore
{
public:
    MemoryByteStore() = default;
    explicit MemoryByteStore(ByteBuffer bytes, size_t capacity = std::numeric_limits<size_t>::max());

    size_t Read(uint8_t* data, size_t length) override;
    size_t Write(const uint8_t* data, size_t length) override;

    const ByteBuffer& Bytes() const { return m_bytes; }
    size_t ReadPosition() const { return m_readPosition; }

private:
    ByteBuffer m_bytes;
    size_t m_readPosition = 0;
    size_t m_capacity = std::numeric_limits<size_t>::max();
};
