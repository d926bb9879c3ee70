#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class Text;

// Growable owned bytes: request frames, received frames, images, downloads and files travel in it.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ByteBuffer(const uint8_t* data, size_t length);
    explicit ByteBuffer(std::string_view bytes);
    explicit ByteBuffer(std::vector<uint8_t> bytes);

    // Appends the text's code units, two bytes each (little-endian), without terminator.
    void AppendUtf16(const Text& text);
    void Append(const uint8_t* data, size_t length);
    void Append(std::string_view bytes);
    void Clear() { m_bytes.clear(); }

    const uint8_t* Data() const { return m_bytes.data(); }
    uint8_t* Data() { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }
    bool IsEmpty() const { return m_bytes.empty(); }
    std::string_view View() const;
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

    friend bool operator==(const ByteBuffer&, const ByteBuffer&) = default;

private:
    std::vector<uint8_t> m_bytes;
};
