/*
 * Checks a codec that cuts a byte stream into frames, each a four-byte header followed by a body.
 * Test streams are built by joining framed bodies, fed to a fresh codec in pieces of chosen sizes,
 * and compared by the bodies the callback collected and the last status. The same stream must give
 * the same bodies however it is cut, while a bad header or a callback returning false ends the
 * decoding.
 */
#include "common/pack/PackFrameCodec.h"

#include "support/RandomFrames.h"
#include "support/TestFrames.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using Bodies = std::vector<std::vector<uint8_t>>;

// Feeds `stream` in pieces of the given sizes (the last one repeats) and collects the bodies.
PackFrameCodec::Status feedInPieces(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces, Bodies& out)
{
    // `pieces` must not be empty and its last size must not be 0, or the loop would never reach
    // the end of the stream.
    PackFrameCodec codec;
    size_t pos = 0;
    size_t k = 0;
    // The loop goes on after a bad status, so the codec itself has to refuse what follows a bad
    // header.
    while (pos < stream.size()) {
        // With pieces {2, 3} and a stream of 9 bytes this feeds 2, 3, 3 and then the 1 byte left.
        const size_t piece = std::min(pieces[std::min(k++, pieces.size() - 1)], stream.size() - pos);
        codec.Feed(stream.data() + pos, piece, [&](const uint8_t* body, size_t length) {
            // The body is copied because the callers compare it after the codec is gone.
            out.emplace_back(body, body + length);
            return true;
        });
        pos += piece;
    }
    return codec.LastStatus();
}

std::vector<uint8_t> concat(const Bodies& bodies)
{
    std::vector<uint8_t> stream;
    for (const auto& body : bodies) {
        const auto frame = FrameFromBody(body);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

} // namespace

TEST(PackFrameCodec, EncodeHeaderIsLittleEndianLength)
{
    EXPECT_EQ(PackFrameCodec::EncodeHeader(76), (std::array<uint8_t, 4>{0x4c, 0, 0, 0}));
    EXPECT_EQ(PackFrameCodec::EncodeHeader(0x40000), (std::array<uint8_t, 4>{0, 0, 0x04, 0}));
    EXPECT_EQ(PackFrameCodec::EncodeHeader(0x012345), (std::array<uint8_t, 4>{0x45, 0x23, 0x01, 0}));
}

TEST(PackFrameCodec, DecodesTheSameBodiesWhateverThePieces)
{
    // The first body is 38 characters, so 76 bytes in UTF-16. The empty body and the one of
    // exactly kMaxBodyLength are the two ends of the valid range.
    const Bodies bodies = {Utf8ToUtf16Le(R"({"number":"1.0.0.22","type":"version"})"),
                           {},
                           std::vector<uint8_t>(1000, 0xAB),
                           Utf8ToUtf16Le(R"({"name":"张三"})"),
                           std::vector<uint8_t>(PackFrameCodec::kMaxBodyLength, 0x5A),
                           {0x01}};
    const auto stream = concat(bodies);
    // "headerSplit" cuts the first header after 2 bytes; the next piece of 3 brings its other half
    // and one byte of the body.
    const struct
    {
        const char* name;
        std::vector<size_t> pieces;
    } cases[] = {
        {"whole", {stream.size()}},
        {"byteByByte", {1}},
        {"headerSplit", {2, 3, 5, 7}},
        {"odd", {3}},
        {"readSized", {65536}},
        {"mixed", {1, 4, 80, 2, 1000, 3, 300000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bodies out;
        EXPECT_EQ(feedInPieces(stream, c.pieces, out), PackFrameCodec::Status::Ok);
        EXPECT_EQ(out, bodies);
    }
}

TEST(PackFrameCodec, EverySplitPointOfTwoFramesGivesBoth)
{
    const Bodies bodies = {Utf8ToUtf16Le(R"({"type":"a"})"), Utf8ToUtf16Le(R"({"type":"bb"})")};
    const auto stream = concat(bodies);
    // The bodies take 24 and 26 bytes, 58 with both headers, so the splits run from 1 to 57 and
    // neither piece is empty.
    for (size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        Bodies out;
        EXPECT_EQ(feedInPieces(stream, {split, stream.size()}, out), PackFrameCodec::Status::Ok);
        EXPECT_EQ(out, bodies);
    }
}

TEST(PackFrameCodec, BadHeaderStopsDecodingForGood)
{
    // 0x3FFFFF fills 22 bits and flag 0x200 is the tenth flag bit, which together make up the 32
    // bits of a header.
    const struct
    {
        const char* name;
        std::vector<uint8_t> header;
        PackFrameCodec::Status expected;
    } cases[] = {
        {"lowestFlagBit", FrameHeader(4, 1), PackFrameCodec::Status::BadFlag},
        {"highestFlagBit", FrameHeader(4, 0x200), PackFrameCodec::Status::BadFlag},
        {"justTooLong", FrameHeader(PackFrameCodec::kMaxBodyLength + 1), PackFrameCodec::Status::TooLong},
        {"longestStatable", FrameHeader(0x3FFFFF), PackFrameCodec::Status::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = FrameFromJson(R"({"type":"before"})");
        stream.insert(stream.end(), c.header.begin(), c.header.end());
        const auto after = FrameFromJson(R"({"type":"after"})");
        stream.insert(stream.end(), after.begin(), after.end());
        for (size_t piece : {size_t{1}, stream.size()}) {
            Bodies out;
            EXPECT_EQ(feedInPieces(stream, {piece}, out), c.expected);
            // Only the frame ahead of the bad header arrives; the valid one after it must not.
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(Utf16LeToUtf8(out[0].data(), out[0].size()), R"({"type":"before"})");
        }
    }
}

TEST(PackFrameCodec, StopsFeedingWhenTheCallbackSaysSo)
{
    const auto stream = concat({{1}, {2}, {3}});
    PackFrameCodec codec;
    int calls = 0;
    // The first call returns true (1 < 2), the second false, so the third frame is not delivered.
    codec.Feed(stream.data(), stream.size(), [&](const uint8_t*, size_t) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

TEST(PackFrameCodec, RandomStreamsNeverReadOutOfBounds)
{
    std::mt19937 random(20061);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> stream = RandomBytes(random, random() % 4096);
        // Mostly small valid lengths, so that decoding goes past the first header.
        for (size_t pos = 0; pos + 4 <= stream.size(); pos += 64) {
            if (random() % 2) {
                // A planted frame takes at most 59 + 4 = 63 bytes and so ends before the next
                // planted header, 64 bytes on.
                const auto header = FrameHeader(random() % 60);
                std::copy(header.begin(), header.end(), stream.begin() + static_cast<std::ptrdiff_t>(pos));
            }
        }
        Bodies out;
        feedInPieces(stream, {1 + random() % 100}, out);
        size_t total = 0;
        for (const auto& body : out) {
            // Each body must have used up four header bytes too, so even a run of empty bodies
            // cannot outnumber what the stream holds.
            total += body.size() + 4;
        }
        EXPECT_LE(total, stream.size());
    }
}
