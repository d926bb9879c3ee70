/*
 * Builds and extends one owned byte vector by copying, except that the vector constructor takes
 * over its argument, and lends the bytes out as characters without a copy.
 */
#include "common/ByteBuffer.h"

#include "common/Text.h"

ByteBuffer::ByteBuffer(const uint8_t* data, size_t length)
    : m_bytes(data, data + length)
{}

ByteBuffer::ByteBuffer(std::string_view bytes)
    : m_bytes(bytes.begin(), bytes.end())
{}

ByteBuffer::ByteBuffer(std::vector<uint8_t> bytes)
    : m_bytes(std::move(bytes))
{}

void ByteBuffer::AppendUtf16(const Text& text)
{
    m_bytes.reserve(m_bytes.size() + text.Length() * 2);
    for (char16_t unit : text.Units()) {
        // Low byte first whatever the host's byte order: U+4E2D is stored as 2D 4E.
        m_bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
}

void ByteBuffer::Append(const uint8_t* data, size_t length)
{
    m_bytes.insert(m_bytes.end(), data, data + length);
}

void ByteBuffer::Append(std::string_view bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::string_view ByteBuffer::View() const
{
    // The view dangles once an append makes the vector reallocate.
    return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
}
