#include "common/ObjectStream.h"

#include "common/ByteBuffer.h"
#include "common/ByteStore.h"
#include "common/Text.h"
#include "common/TextArray.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// A count read from a damaged stream can be huge: grow the buffer as the bytes actually arrive.
constexpr size_t kReadChunk = 64 * 1024;

} // namespace

ObjectStream::ObjectStream(ByteStore* store)
    : m_store(store)
{}

bool ObjectStream::ReadBytes(uint8_t* data, size_t length)
{
    if (!IsUsable()) {
        return false;
    }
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
    uint8_t bytes[4];
    if (!ReadBytes(bytes, sizeof bytes)) {
        return false;
    }
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | bytes[i];
    }
    value = static_cast<int32_t>(v);
    return true;
}

bool ObjectStream::WriteInt32(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return WriteBytes(bytes, sizeof bytes);
}

bool ObjectStream::ReadInt64(int64_t& value)
{
    uint8_t bytes[8];
    if (!ReadBytes(bytes, sizeof bytes)) {
        return false;
    }
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | bytes[i];
    }
    value = static_cast<int64_t>(v);
    return true;
}

bool ObjectStream::WriteInt64(int64_t value)
{
    const auto v = static_cast<uint64_t>(value);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return WriteBytes(bytes, sizeof bytes);
}

bool ObjectStream::ReadDouble(double& value)
{
    int64_t bits = 0;
    if (!ReadInt64(bits)) {
        return false;
    }
    value = std::bit_cast<double>(bits);
    return true;
}

bool ObjectStream::WriteDouble(double value)
{
    return WriteInt64(std::bit_cast<int64_t>(value));
}

bool ObjectStream::ReadByteBuffer(ByteBuffer& bytes)
{
    int32_t count = 0;
    if (!ReadInt32(count)) {
        return false;
    }
    if (count < 0) {
        m_state = kReadFailed;
        return false;
    }
    std::vector<uint8_t> read;
    auto remaining = static_cast<size_t>(count);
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
    if (bytes.Size() > static_cast<size_t>(INT32_MAX)) {
        // The count cannot state it: the write cannot complete.
        if (IsUsable()) {
            m_state = kWriteFailed;
        }
        return false;
    }
    return WriteInt32(static_cast<int32_t>(bytes.Size())) && WriteBytes(bytes.Data(), bytes.Size());
}

bool ObjectStream::ReadText(Text& text)
{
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
    int32_t count = 0;
    if (!ReadInt32(count)) {
        return false;
    }
    if (count < 0) {
        m_state = kReadFailed;
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        Text text;
        if (!ReadText(text)) {
            return false;
        }
        texts.push_back(std::move(text));
    }
    return true;
}

bool ObjectStream::WriteTextArray(const TextArray& texts)
{
    if (texts.size() > static_cast<size_t>(INT32_MAX)) {
        if (IsUsable()) {
            m_state = kWriteFailed;
        }
        return false;
    }
    if (!WriteInt32(static_cast<int32_t>(texts.size()))) {
        return false;
    }
    for (const Text& text : texts) {
        if (!WriteText(text)) {
            return false;
        }
    }
    return true;
}
