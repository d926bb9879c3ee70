/*
 * Turns numbers, byte buffers and texts into little-endian bytes and back, with each composite
 * built from smaller calls that end in ReadBytes or WriteBytes. Those two check that the stream is
 * usable and record a short transfer in the sticky state, so the layers above only pass a false
 * result on. Counts come first in the stream, and reads must follow the order of the writes.
 */
#include "common/ObjectStream.h"

#include "common/ByteBuffer.h"
#include "common/ByteStore.h"
#include "common/Text.h"
#include "common/TextArray.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// A count read from a damaged stream can be huge: grow the buffer as the bytes actually arrive.
constexpr size_t kReadChunk = 64 * 1024;

// Reads into a local array first, so `value` keeps its old content when the bytes come up short.
template <typename Int> bool readLittleEndian(ObjectStream& stream, Int& value)
{
    using Unsigned = std::make_unsigned_t<Int>;
    uint8_t bytes[sizeof(Int)];
    if (!stream.ReadBytes(bytes, sizeof bytes)) {
        return false;
    }
    Unsigned v = 0;
    // Starts at the last byte, the most significant one: 2C 01 00 00 builds up 0, 0, 0x01, then
    // 0x012C, which is 300.
    for (size_t i = sizeof bytes; i-- > 0;) {
        v = static_cast<Unsigned>((v << 8) | bytes[i]);
    }
    value = static_cast<Int>(v);
    return true;
}

template <typename Int> bool writeLittleEndian(ObjectStream& stream, Int value)
{
    // Shifting the unsigned form keeps negative values well defined: -2 is written as FE FF FF FF.
    const auto v = static_cast<std::make_unsigned_t<Int>>(value);
    uint8_t bytes[sizeof(Int)];
    for (size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return stream.WriteBytes(bytes, sizeof bytes);
}

} // namespace

ObjectStream::ObjectStream(ByteStore* store)
    : m_store(store)
{}

bool ObjectStream::ReadBytes(uint8_t* data, size_t length)
{
    if (!IsUsable()) {
        return false;
    }
    // A short read may already have moved the store's position and filled part of `data`; neither
    // is undone, and the state then blocks further reads.
    if (m_store->Read(data, length) != length) {
        m_state = kReadFailed;
        return false;
    }
    return true;
}

bool ObjectStream::WriteBytes(const uint8_t* data, size_t length)
{
    if (!IsUsable()) {
        return false;
    }
    if (m_store->Write(data, length) != length) {
        m_state = kWriteFailed;
        return false;
    }
    return true;
}

bool ObjectStream::ReadInt32(int32_t& value)
{
    return readLittleEndian(*this, value);
}

bool ObjectStream::WriteInt32(int32_t value)
{
    return writeLittleEndian(*this, value);
}

bool ObjectStream::ReadInt64(int64_t& value)
{
    return readLittleEndian(*this, value);
}

bool ObjectStream::WriteInt64(int64_t value)
{
    return writeLittleEndian(*this, value);
}

bool ObjectStream::ReadDouble(double& value)
{
    int64_t bits = 0;
    if (!ReadInt64(bits)) {
        return false;
    }
    // The eight bytes are the double's bit pattern, not a converted number, so a value comes back
    // bit for bit, negative zero included.
    value = std::bit_cast<double>(bits);
    return true;
}

bool ObjectStream::WriteDouble(double value)
{
    return WriteInt64(std::bit_cast<int64_t>(value));
}

bool ObjectStream::readCount(size_t& count)
{
    int32_t value = 0;
    if (!ReadInt32(value)) {
        return false;
    }
    if (value < 0) {
        m_state = kReadFailed;
        return false;
    }
    count = static_cast<size_t>(value);
    return true;
}

bool ObjectStream::writeCount(size_t count)
{
    if (count > static_cast<size_t>(INT32_MAX)) {
        // The count cannot state it: the write cannot complete.
        if (IsUsable()) {
            // Set only on a usable stream, so that the code of an earlier failure is not
            // overwritten.
            m_state = kWriteFailed;
        }
        return false;
    }
    return WriteInt32(static_cast<int32_t>(count));
}

bool ObjectStream::ReadByteBuffer(ByteBuffer& bytes)
{
    size_t remaining = 0;
    if (!readCount(remaining)) {
        return false;
    }
    // Bytes gather here, and the caller's buffer is replaced only once all have arrived. A count
    // of 150000 is read as 65536, 65536 and 18928 bytes, so a false count costs at most one chunk
    // of memory beyond the data really present.
    std::vector<uint8_t> read;
    while (remaining > 0) {
        const size_t chunk = std::min(remaining, kReadChunk);
        const size_t start = read.size();
        read.resize(start + chunk);
        if (!ReadBytes(read.data() + start, chunk)) {
            bytes.Clear();
            return false;
        }
        remaining -= chunk;
    }
    bytes = ByteBuffer(std::move(read));
    return true;
}

bool ObjectStream::WriteByteBuffer(const ByteBuffer& bytes)
{
    return writeCount(bytes.Size()) && WriteBytes(bytes.Data(), bytes.Size());
}

bool ObjectStream::ReadText(Text& text)
{
    // Tested before the text is emptied: on a stream that has already failed, the text keeps its
    // value.
    if (!IsUsable()) {
        return false;
    }
    text = Text();
    ByteBuffer bytes;
    if (!ReadByteBuffer(bytes)) {
        return false;
    }
    text = Text::FromUtf16Bytes(bytes);
    return true;
}

bool ObjectStream::WriteText(const Text& text)
{
    ByteBuffer bytes;
    // The count is in bytes and includes the terminator: a text of two code units is written as
    // count 6, four bytes of text and two zero bytes, while an empty text is just count 0.
    if (!text.IsEmpty()) {
        bytes.AppendUtf16(text);
        const uint8_t terminator[2] = {0, 0};
        bytes.Append(terminator, sizeof terminator);
    }
    return WriteByteBuffer(bytes);
}

bool ObjectStream::ReadTextArray(TextArray& texts)
{
    if (!IsUsable()) {
        return false;
    }
    texts.clear();
    size_t count = 0;
    if (!readCount(count)) {
        return false;
    }
    // No room is reserved from the count, since a damaged one could be huge; the loop ends at the
    // first text that cannot be read.
    for (size_t i = 0; i < count; ++i) {
        Text text;
        if (!ReadText(text)) {
            return false;
        }
        texts.push_back(std::move(text));
    }
    return true;
}

// Nothing is rolled back on failure: the count and the texts before the failing one may already be
// in the store.
bool ObjectStream::WriteTextArray(const TextArray& texts)
{
    if (!writeCount(texts.size())) {
        return false;
    }
    for (const Text& text : texts) {
        if (!WriteText(text)) {
            return false;
        }
    }
    return true;
}
