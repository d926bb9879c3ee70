#pragma once

#include <cstddef>
#include <cstdint>

class ByteBuffer;
class ByteStore;
class Text;
class TextArray;

// What Serialize writes to and Deserialize reads from. Its state is sticky: after the first failure every
// further read or write does nothing and reports failure, so that an object's members stop at the first one
// that failed and keep their values from then on. Numbers are little-endian.
class ObjectStream
{
public:
    static constexpr int64_t kGood = 0;
    // A read delivered fewer bytes than asked, or a count read from the stream was negative.
    static constexpr int64_t kReadFailed = -3;
    // A write did not complete.
    static constexpr int64_t kWriteFailed = -4;

    // Without a store the stream cannot be used; it does not own the store.
    explicit ObjectStream(ByteStore* store);

    int64_t State() const { return m_state; }
    bool IsUsable() const { return m_store != nullptr && m_state == kGood; }

    bool ReadBytes(uint8_t* data, size_t length);
    bool WriteBytes(const uint8_t* data, size_t length);

    bool ReadInt32(int32_t& value);
    bool WriteInt32(int32_t value);
    bool ReadInt64(int64_t& value);
    bool WriteInt64(int64_t value);
    bool ReadDouble(double& value);
    bool WriteDouble(double value);

    // A 32-bit byte count, then the bytes. A count of 0 or bytes that come up short empty the buffer; a
    // negative count fails and leaves the buffer as it was.
    bool ReadByteBuffer(ByteBuffer& bytes);
    bool WriteByteBuffer(const ByteBuffer& bytes);

    // As a byte buffer of the UTF-16LE code units and one zero code unit; an empty text as an empty buffer.
    // The text is emptied before its buffer is read.
    bool ReadText(Text& text);
    bool WriteText(const Text& text);

    // A 32-bit count of texts, then each text. The list is emptied before its count is read; texts read
    // before a failing one stay in the list.
    bool ReadTextArray(TextArray& texts);
    bool WriteTextArray(const TextArray& texts);

private:
    // The 32-bit counts in front of byte buffers and text lists: a negative one read fails the stream, as does
    // one too large to write.
    bool readCount(size_t& count);
    bool writeCount(size_t count);

    ByteStore* m_store;
    int64_t m_state = kGood;
};
