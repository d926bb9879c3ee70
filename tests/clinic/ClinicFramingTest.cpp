/*
 * Writes raw frames to the scripted clinic, past the client's request builders, to check how it
 * cuts the byte stream into requests, refuses bad headers and encodes text. No test here logs in,
 * as the requests used are answered without it.
 */
#include "clinic/ClinicFixture.h"
#include "support/TestFrames.h"

#include <gtest/gtest.h>

namespace {

class ClinicFraming : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
    }
};

const char* const kVersionRequest = R"({"number":"1.0.0.22","type":"version"})";

} // namespace

TEST_F(ClinicFraming, FrameInPiecesIsOneRequest)
{
    const std::vector<uint8_t> frame = FrameFromJson(kVersionRequest);
    // All rounds share one connection, so bytes left over from one would spoil the next. Each cut
    // must lie within the frame, or the iterators would run past its end.
    for (size_t cut : {1u, 3u, 4u, 40u}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(client->SendBytes({frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)}));
        ASSERT_TRUE(client->SendBytes({frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()}));
        EXPECT_EQ(member(next(), "type"), "version");
    }
}

TEST_F(ClinicFraming, FramesTogetherAreAnsweredInOrder)
{
    // Both frames go out in one write, and their types differ so that the order of the replies
    // shows.
    std::vector<uint8_t> bytes = FrameFromJson(R"({"account":"13700000000","type":"logon_code"})");
    const std::vector<uint8_t> second = FrameFromJson(kVersionRequest);
    bytes.insert(bytes.end(), second.begin(), second.end());
    ASSERT_TRUE(client->SendBytes(bytes));
    EXPECT_EQ(member(next(), "type"), "logon_code");
    EXPECT_EQ(member(next(), "type"), "version");
}

TEST_F(ClinicFraming, BadHeaderEndsTheConnection)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> header;
    };
    for (const Case& c : {Case{"a flag", FrameHeader(4, 1)}, Case{"a body over the maximum", FrameHeader(0x40001)}}) {
        SCOPED_TRACE(c.what);
        // Each case needs a new connection because the last one was closed. The request sink still
        // points to the replaced client, so this test sends with SendBytes alone.
        client = std::make_unique<ClinicTestClient>(clinic->Port());
        // No body follows: the clinic has to refuse on the header, not wait for more.
        ASSERT_TRUE(client->SendBytes(c.header));
        EXPECT_TRUE(client->WaitForClose());
    }
    // The clinic goes on serving new connections.
    client = std::make_unique<ClinicTestClient>(clinic->Port());
    ASSERT_TRUE(client->SendBytes(FrameFromJson(kVersionRequest)));
    EXPECT_EQ(member(next(), "type"), "version");
}

TEST_F(ClinicFraming, RepliesAreUtf16WithChineseAsItself)
{
    ASSERT_TRUE(client->SendBytes(FrameFromJson(kVersionRequest)));
    const Json::Value reply = next();
    // The name holds Chinese; it reads back whole, so it travelled as UTF-16 code units.
    EXPECT_EQ(member(reply, "name"), "Vantiro 中医诊所管理系统");
}
