#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Takes a fuzzer's input apart: small numbers from its front, the rest as bytes.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {}

    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    size_t Left() const { return m_size - m_pos; }
    // Up to `count` bytes.
    std::string_view Take(size_t count)
    {
        const size_t taken = count < Left() ? count : Left();
        const std::string_view bytes(reinterpret_cast<const char*>(m_data + m_pos), taken);
        m_pos += taken;
        return bytes;
    }
    std::string_view Rest() { return Take(Left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Hands `stream` to `feed` in pieces of `piece` bytes (the last one shorter), as a socket or a transfer delivers
// it; stops when `feed` gives false.
template <class Feed> void FeedInPieces(std::string_view stream, size_t piece, Feed feed)
{
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t length = piece < stream.size() - at ? piece : stream.size() - at;
        if (!feed(reinterpret_cast<const uint8_t*>(stream.data() + at), length)) {
            return;
        }
    }
}
