/*
 * Moves bytes in and out of memory; a read or write handles as many bytes as it can and returns
 * that count.
 */
#include "common/MemoryByteStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

MemoryByteStore::MemoryByteStore(ByteBuffer bytes, size_t capacity)
    : m_bytes(std::move(bytes))
    , m_capacity(capacity)
{}

size_t MemoryByteStore::Read(uint8_t* data, size_t length)
{
    const size_t count = std::min(length, m_bytes.Size() - m_readPosition);
    if (count > 0) {
        std::memcpy(data, m_bytes.Data() + m_readPosition, count);
        m_readPosition += count;
    }
    return count;
}

size_t MemoryByteStore::Write(const uint8_t* data, size_t length)
{
    // The initial bytes may already exceed the capacity, and the unsigned subtraction would then
    // wrap to a huge room.
    const size_t room = m_capacity > m_bytes.Size() ? m_capacity - m_bytes.Size() : 0;
    const size_t count = std::min(length, room);
    m_bytes.Append(data, count);
    return count;
}
