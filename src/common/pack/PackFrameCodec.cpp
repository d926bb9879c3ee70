/*
 * Packs a body length into header bytes and checks the header Feed has collected, leaving either
 * the length or a lasting error status for Feed to go on with.
 */
#include "common/pack/PackFrameCodec.h"

std::array<uint8_t, PackFrameCodec::kHeaderSize> PackFrameCodec::EncodeHeader(uint32_t bodyLength)
{
    const uint32_t value = bodyLength & kLengthMask;
    return {static_cast<uint8_t>(value & 0xFFu),
            static_cast<uint8_t>((value >> 8) & 0xFFu),
            static_cast<uint8_t>((value >> 16) & 0xFFu),
            static_cast<uint8_t>((value >> 24) & 0xFFu)};
}

bool PackFrameCodec::acceptHeader()
{
    const uint32_t value = static_cast<uint32_t>(m_header[0]) | (static_cast<uint32_t>(m_header[1]) << 8)
                           | (static_cast<uint32_t>(m_header[2]) << 16) | (static_cast<uint32_t>(m_header[3]) << 24);
    // The flag is tested first, so a header wrong in both ways reports BadFlag; the bytes 00 01 00
    // 00 pass as a 256-byte body.
    if ((value >> kFlagShift) != 0) {
        m_status = Status::BadFlag;
        return false;
    }
    m_bodyLength = value & kLengthMask;
    if (m_bodyLength > kMaxBodyLength) {
        m_status = Status::TooLong;
        return false;
    }
    return true;
}
