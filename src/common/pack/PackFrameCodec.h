#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The PACK frame: a 4-byte little-endian header whose low 22 bits hold the body length and whose high 10 bits
// hold the header flag (always 0), then the body. The decoder takes the byte stream in whatever pieces the
// socket hands over and yields whole bodies.
class PackFrameCodec
{
public:
    static constexpr size_t kHeaderSize = 4;
    // The largest body either side accepts (the header itself could state up to 4,194,303 bytes).
    static constexpr size_t kMaxBodyLength = 0x40000;
    static constexpr uint32_t kLengthMask = 0x3FFFFF;
    static constexpr unsigned kFlagShift = 22;

    enum class Status
    {
        Ok,
        BadFlag,
        TooLong,
    };

    static std::array<uint8_t, kHeaderSize> EncodeHeader(uint32_t bodyLength);

    // Feeds the next bytes of the stream. `onFrame(const uint8_t* body, size_t length)` is called for every
    // body completed by them and returns false to stop feeding (the rest of `data` is ignored). A framing
    // error is sticky: once reported, nothing more is decoded.
    template <typename OnFrame> Status Feed(const uint8_t* data, size_t size, OnFrame&& onFrame);

    Status LastStatus() const { return m_status; }

private:
    // Takes a complete header from m_header; false on a framing error.
    bool acceptHeader();

    Status m_status = Status::Ok;
    std::array<uint8_t, kHeaderSize> m_header{};
    size_t m_headerFill = 0;
    size_t m_bodyLength = 0;
    // The body collected so far when it spans several pieces of the stream.
    std::vector<uint8_t> m_body;
    bool m_inBody = false;
};

template <typename OnFrame>
PackFrameCodec::Status PackFrameCodec::Feed(const uint8_t* data, size_t size, OnFrame&& onFrame)
{
    size_t pos = 0;
    while (m_status == Status::Ok && pos < size) {
        if (!m_inBody) {
            // Fast path: a whole header, and possibly its whole body, lies in this piece.
            if (m_headerFill == 0 && size - pos >= kHeaderSize) {
                for (size_t i = 0; i < kHeaderSize; ++i) {
                    m_header[i] = data[pos + i];
                }
                pos += kHeaderSize;
            } else {
                while (m_headerFill < kHeaderSize && pos < size) {
                    m_header[m_headerFill++] = data[pos++];
                }
                if (m_headerFill < kHeaderSize) {
                    break;
                }
            }
            m_headerFill = 0;
            if (!acceptHeader()) {
                break;
            }
            if (size - pos >= m_bodyLength) {
                const uint8_t* body = data + pos;
                pos += m_bodyLength;
                if (!onFrame(body, m_bodyLength)) {
                    break;
                }
                continue;
            }
            m_inBody = true;
            m_body.clear();
            m_body.reserve(m_bodyLength);
        }
        const size_t take = std::min(m_bodyLength - m_body.size(), size - pos);
        m_body.insert(m_body.end(), data + pos, data + pos + take);
        pos += take;
        if (m_body.size() == m_bodyLength) {
            m_inBody = false;
            if (!onFrame(static_cast<const uint8_t*>(m_body.data()), m_bodyLength)) {
                break;
            }
        }
    }
    return m_status;
}
