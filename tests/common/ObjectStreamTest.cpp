/*
 * Pins the byte format and the failure rules of ObjectStream by running it over a MemoryByteStore
 * and comparing raw bytes, return values and State(). Write tests look straight at store.Bytes().
 * Read tests start a new stream on a new store, built from hand-written bytes or from what an
 * earlier stream wrote, so that reading begins at the first byte. After a failed read or write the
 * state stays as it is, and later calls must leave both their arguments and the store alone.
 */
#include "common/ObjectStream.h"

#include "common/ByteBuffer.h"
#include "common/MemoryByteStore.h"
#include "common/Text.h"
#include "common/TextArray.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

ByteBuffer bytesOf(std::vector<uint8_t> bytes)
{
    return ByteBuffer(std::move(bytes));
}

} // namespace

TEST(ObjectStream, WritesNumbersLittleEndian)
{
    MemoryByteStore store;
    ObjectStream stream(&store);
    EXPECT_TRUE(stream.WriteInt32(-2));
    EXPECT_TRUE(stream.WriteInt64(0x0102030405060708));
    EXPECT_TRUE(stream.WriteDouble(1.0));
    // -2 is 0xFFFFFFFE, so its FE comes first; 1.0 is 0x3FF0000000000000, so its F0 3F come last.
    // The 20 bytes are 4 + 8 + 8, with no padding or type marks between the values.
    EXPECT_EQ(store.Bytes(), bytesOf({0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(stream.State(), ObjectStream::kGood);
}

TEST(ObjectStream, TextIsAByteBufferOfUtf16UnitsWithOneZeroUnit)
{
    MemoryByteStore store;
    ObjectStream stream(&store);
    stream.WriteText("a中");
    stream.WriteText(Text());
    // The count is in bytes and includes the zero unit: "a中" is two units plus one zero unit, so
    // 6. An empty text is a zero count alone, with no zero unit after it.
    EXPECT_EQ(store.Bytes(), bytesOf({6, 0, 0, 0, 'a', 0, 0x2D, 0x4E, 0, 0, 0, 0, 0, 0}));

    MemoryByteStore reader(store.Bytes());
    ObjectStream in(&reader);
    // Both targets start non-empty, so an empty second text proves that a zero count clears the
    // target.
    Text first = "old";
    Text second = "old";
    EXPECT_TRUE(in.ReadText(first));
    EXPECT_TRUE(in.ReadText(second));
    EXPECT_EQ(first, Text("a中"));
    EXPECT_TRUE(second.IsEmpty());
}

TEST(ObjectStream, ByteBufferReadsFollowTheStoredCount)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> stored;
        bool ok;
        int64_t state;
        ByteBuffer expected;
    };
    const ByteBuffer previous(std::string_view("prev"));
    // What the buffer holds after a failure depends on how far the read got. Without a usable
    // count (two of its four bytes, or -1) the old content stays; with a count that the remaining
    // bytes cannot fill, the buffer ends up empty and the bytes that were there are not handed
    // over.
    const Case cases[] = {
        {"whole", {3, 0, 0, 0, 'x', 'y', 'z'}, true, ObjectStream::kGood, ByteBuffer(std::string_view("xyz"))},
        {"countZeroEmpties", {0, 0, 0, 0}, true, ObjectStream::kGood, ByteBuffer()},
        {"shortBytesEmpty", {5, 0, 0, 0, 'x', 'y'}, false, ObjectStream::kReadFailed, ByteBuffer()},
        {"negativeCountKeeps", {0xFF, 0xFF, 0xFF, 0xFF, 'x'}, false, ObjectStream::kReadFailed, previous},
        {"shortCountKeeps", {3, 0}, false, ObjectStream::kReadFailed, previous},
        {"hugeCountOnFewBytes", {0xFF, 0xFF, 0xFF, 0x7F, 'x'}, false, ObjectStream::kReadFailed, ByteBuffer()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteStore store(bytesOf(c.stored));
        ObjectStream stream(&store);
        ByteBuffer buffer = previous;
        EXPECT_EQ(stream.ReadByteBuffer(buffer), c.ok);
        EXPECT_EQ(stream.State(), c.state);
        EXPECT_EQ(buffer, c.expected);
    }
}

TEST(ObjectStream, StateIsStickyAfterAShortRead)
{
    // Six bytes hold one whole int32 and half of another, so a good read comes before the short
    // one.
    MemoryByteStore store(bytesOf({1, 0, 0, 0, 2, 0}));
    ObjectStream stream(&store);
    int32_t first = 0;
    int32_t second = 77;
    int32_t third = 88;
    EXPECT_TRUE(stream.ReadInt32(first));
    EXPECT_FALSE(stream.ReadInt32(second));
    EXPECT_EQ(stream.State(), ObjectStream::kReadFailed);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 77);

    Text text = "kept";
    TextArray texts{"kept"};
    EXPECT_FALSE(stream.ReadInt32(third));
    EXPECT_FALSE(stream.ReadText(text));
    EXPECT_FALSE(stream.ReadTextArray(texts));
    // A write is refused after a failed read too, and it does not turn kReadFailed into
    // kWriteFailed.
    EXPECT_FALSE(stream.WriteInt32(5));
    EXPECT_EQ(third, 88);
    EXPECT_EQ(text, Text("kept"));
    EXPECT_EQ(texts, TextArray{"kept"});
    EXPECT_EQ(stream.State(), ObjectStream::kReadFailed);
}

TEST(ObjectStream, IncompleteWriteSetsMinusFourAndLaterWritesDoNothing)
{
    // The store takes 6 bytes: the first int32 uses 4, and the second finds room for only 2 of its
    // 4.
    MemoryByteStore store(ByteBuffer(), 6);
    ObjectStream stream(&store);
    EXPECT_TRUE(stream.WriteInt32(1));
    EXPECT_FALSE(stream.WriteInt32(2));
    EXPECT_EQ(stream.State(), ObjectStream::kWriteFailed);
    // Taken after the failed write, since the test does not say how much of that write was stored,
    // only that nothing is added later.
    const size_t written = store.Bytes().Size();

    EXPECT_FALSE(stream.WriteText("x"));
    EXPECT_FALSE(stream.WriteByteBuffer(ByteBuffer(std::string_view("y"))));
    int32_t value = 9;
    EXPECT_FALSE(stream.ReadInt32(value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(store.Bytes().Size(), written);
    EXPECT_EQ(stream.State(), ObjectStream::kWriteFailed);
}

TEST(ObjectStream, WithoutAStoreNothingIsReadOrWritten)
{
    ObjectStream stream(nullptr);
    int32_t value = 3;
    Text text = "kept";
    EXPECT_FALSE(stream.IsUsable());
    EXPECT_FALSE(stream.ReadInt32(value));
    EXPECT_FALSE(stream.ReadText(text));
    EXPECT_FALSE(stream.WriteInt32(value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(text, Text("kept"));
}

TEST(ObjectStream, TextArrayKeepsTheTextsReadBeforeAFailingOne)
{
    MemoryByteStore store;
    ObjectStream out(&store);
    out.WriteTextArray(TextArray{"一", "two", "three"});
    ByteBuffer cut = store.Bytes();
    // Cuts into the end of the last text only, so the first two are still whole.
    cut.Bytes().resize(cut.Size() - 3);

    MemoryByteStore whole(store.Bytes());
    ObjectStream in(&whole);
    TextArray texts{"old"};
    EXPECT_TRUE(in.ReadTextArray(texts));
    EXPECT_EQ(texts, (TextArray{"一", "two", "three"}));

    MemoryByteStore shortened(cut);
    ObjectStream shortIn(&shortened);
    // The list still holds three texts from the whole read. Ending with two shows that it is
    // emptied first and then filled up to the text that fails.
    EXPECT_FALSE(shortIn.ReadTextArray(texts));
    EXPECT_EQ(shortIn.State(), ObjectStream::kReadFailed);
    EXPECT_EQ(texts, (TextArray{"一", "two"}));

    // These bytes are the count -2. Unlike a negative byte count, which keeps the old buffer, a
    // negative text count leaves the list empty.
    MemoryByteStore negative(bytesOf({0xFE, 0xFF, 0xFF, 0xFF}));
    ObjectStream negativeIn(&negative);
    EXPECT_FALSE(negativeIn.ReadTextArray(texts));
    EXPECT_EQ(negativeIn.State(), ObjectStream::kReadFailed);
    EXPECT_TRUE(texts.empty());
}
