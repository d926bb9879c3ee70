/*
 * Checks, without a network, the JSON body of a chat request and the parser that turns a streamed
 * answer into pieces. The helpers feed a stream in blocks of a chosen size and collect what Feed
 * and then Finish return, so the results must not depend on where a block ends. The parser
 * therefore keeps an unfinished line between calls, and Finish must come last to read one that has
 * no line break. Request bodies are read back with JsonCpp, so that values are compared as well as
 * text.
 */
#include "common/ai/ChatStream.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<ChatStreamPiece> feed(ChatStreamParser& parser, const std::string& bytes)
{
    return parser.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The stream fed to `parser` in blocks of `blockSize` bytes, then finished.
std::vector<ChatStreamPiece> piecesOf(ChatStreamParser& parser, const std::string& stream, size_t blockSize)
{
    std::vector<ChatStreamPiece> pieces;
    // The last block may be shorter, since substr stops at the end of the stream. A block size of
    // zero would never end the loop.
    for (size_t at = 0; at < stream.size(); at += blockSize) {
        for (ChatStreamPiece& piece : feed(parser, stream.substr(at, blockSize))) {
            pieces.push_back(std::move(piece));
        }
    }
    for (ChatStreamPiece& piece : parser.Finish()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// For tests that need the pieces only. The overload above leaves the parser with the caller, who
// can then ask for SawEnd or Unreadable.
std::vector<ChatStreamPiece> piecesOf(const std::string& stream, size_t blockSize)
{
    ChatStreamParser parser;
    return piecesOf(parser, stream, blockSize);
}

Json::Value parsed(const std::string& body)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string error;
    // A failed parse is recorded with the error and the body, but the test goes on with whatever
    // the value holds.
    EXPECT_TRUE(reader->parse(body.data(), body.data() + body.size(), &value, &error)) << error << "\n" << body;
    return value;
}

// One stream with the variations the parser must take: a null member beside a text, CR LF line
// ends, a comment line, an empty member beside a text, "data:" without a blank after it, and a
// usage chunk with no choices.
const std::string kStream = "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"先想\",\"content\":null}}]}\n\n"
                            "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"一想。\"}}]}\r\n\r\n"
                            ": keep-alive comment\n\n"
                            "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"\",\"content\":\"答：\"}}]}\n\n"
                            "data:{\"choices\":[{\"delta\":{\"content\":\"桂枝汤\"}}]}\n\n"
                            "data: {\"choices\":[],\"usage\":{\"total_tokens\":12}}\n\n"
                            "data: [DONE]\n\n";

// Null and empty members, the comment and the usage chunk leave no trace here. The end marker adds
// the closing piece, a line break with its flag set to true.
const std::vector<ChatStreamPiece> kPieces = {
    {"先想", false}, {"一想。", false}, {"答：", false}, {"桂枝汤", false}, {"\r\n", true}};

} // namespace

TEST(ChatRequestBody, MembersInOrderWithTheTextsEscaped)
{
    const Text question = Text::FromUtf8("他说\"头痛\"\\发热。\r\n第二行\t\x01 AI模型 替换文本");
    const std::string body = BuildChatRequestBody(question, "deepseek-r1");
    EXPECT_EQ(body,
              "{\"model\":\"deepseek-r1\",\"messages\":[{\"role\":\"user\",\"content\":"
              "\"他说\\\"头痛\\\"\\\\发热。\\r\\n第二行\\t\\u0001 AI模型 替换文本\"}],"
              "\"stream\":true,\"stream_options\":{\"include_usage\":true}}\r\n");
    // The texts come back from the JSON as they were: the question's placeholder words are not replaced.
    const Json::Value value = parsed(body);
    EXPECT_EQ(value["model"].asString(), "deepseek-r1");
    EXPECT_EQ(value["messages"][0]["content"].asString(), question.ToUtf8());
    EXPECT_EQ(value["messages"].size(), 1u);
    EXPECT_TRUE(value["stream"].asBool());
    EXPECT_TRUE(value["stream_options"]["include_usage"].asBool());
}

TEST(ChatRequestBody, AModelNameCannotAddMembers)
{
    // If the name were not escaped, its first quote would end the string, and the rest would add a
    // second "stream" and a member "y". The checks show that the whole name stays one value.
    const std::string body = BuildChatRequestBody("问", "x\",\"stream\":false,\"y\":\"");
    const Json::Value value = parsed(body);
    EXPECT_EQ(value["model"].asString(), "x\",\"stream\":false,\"y\":\"");
    EXPECT_TRUE(value["stream"].asBool());
    EXPECT_FALSE(value.isMember("y"));
}

TEST(OneLineQuestion, EveryLineBreakBecomesAFullStop)
{
    // The CR LF pair gives one full stop, not two; a lone LF or CR gives one each.
    EXPECT_EQ(OneLineQuestion("头痛\r\n发热\n恶寒\r无汗").ToUtf8(), "头痛。发热。恶寒。无汗");
    EXPECT_EQ(OneLineQuestion("").ToUtf8(), "");
}

TEST(ChatStreamParser, ReasoningThenContentThenTheEndMarker)
{
    ChatStreamParser parser;
    std::vector<ChatStreamPiece> pieces = feed(parser, kStream);
    EXPECT_EQ(pieces, kPieces);
    EXPECT_TRUE(parser.SawEnd());
    // Every line of the stream ended with a break, so nothing is left over for Finish, and the
    // closing piece is not given twice.
    EXPECT_TRUE(parser.Finish().empty());
}

TEST(ChatStreamParser, BlocksOfEverySizeGiveTheSamePieces)
{
    // One byte at a time splits every line, every "data:" and every UTF-8 character.
    for (size_t blockSize : {1u, 2u, 3u, 5u, 7u, 16u, 61u, 1000u}) {
        SCOPED_TRACE(blockSize);
        EXPECT_EQ(piecesOf(kStream, blockSize), kPieces);
    }
}

TEST(ChatStreamParser, ALastLineWithoutItsBreakIsReadAtTheEnd)
{
    ChatStreamParser parser;
    // Nothing is raised while the line has no break, since more bytes could still belong to it.
    // Finish takes it as complete, but without a [DONE] line SawEnd stays false.
    EXPECT_TRUE(feed(parser, "data: {\"choices\":[{\"delta\":{\"content\":\"末\"}}]}").empty());
    EXPECT_EQ(parser.Finish(), (std::vector<ChatStreamPiece>{{"末", false}}));
    EXPECT_FALSE(parser.SawEnd());
}

TEST(ChatStreamParser, WhatIsNotAChunkGivesNoPiece)
{
    // A text member counts only if it is a string, so 42 gives nothing. The error line is passed
    // over because it lacks "data:". In the last line the wrong type of one member does not keep
    // the other from being read.
    const std::string stream = "event: message\n"
                               "id: 7\n"
                               "data: {not json\n"
                               "data: {\"choices\":[{\"delta\":{\"content\":42}}]}\n"
                               "data: {\"choices\":\"none\"}\n"
                               "data: [1,2]\n"
                               "{\"error\":{\"message\":\"bad key\"}}\n"
                               "data: {\"choices\":[{\"delta\":{\"reasoning_content\":7,\"content\":\"ok\"}}]}\n";
    EXPECT_EQ(piecesOf(stream, 4), (std::vector<ChatStreamPiece>{{"ok", false}}));
}

TEST(ChatStreamParser, AnOverlongLineIsDroppedAndTheNextOneRead)
{
    ChatStreamParser parser;
    // No line break in it, so all of this is one line that grows past the limit over many calls.
    const std::string longLine = "data: \"" + std::string(ChatStreamParser::kMaxLineBytes + 10, 'x');
    for (size_t at = 0; at < longLine.size(); at += 4096) {
        EXPECT_TRUE(feed(parser, longLine.substr(at, 4096)).empty());
    }
    // The quote and the line break at the start still belong to the overlong line and end it. The
    // parser must remember across calls that it is dropping a line, then read the next one
    // normally.
    const std::vector<ChatStreamPiece> pieces =
        feed(parser, "\"\ndata: {\"choices\":[{\"delta\":{\"content\":\"next\"}}]}\n");
    EXPECT_EQ(pieces, (std::vector<ChatStreamPiece>{{"next", false}}));
}

// A line nested past any chat chunk's depth (1,200 levels here) is no answer: the reader neither throws nor reads
// on, and the pieces before it stay.
TEST(ChatStreamParser, ALineNestedTooDeepEndsTheReadingWithoutThrowing)
{
    // Blocks of 7 spread the deep line over many calls; 100000 brings the whole stream in one
    // call, where the good lines behind it must be left unread too.
    for (const size_t block : {size_t{7}, size_t{100000}}) {
        SCOPED_TRACE(block);
        // The brackets balance, so this is well-formed JSON and only its depth stands in the way.
        const std::string deep = "data: {\"choices\":" + std::string(1200, '[') + std::string(1200, ']') + "}\n\n";
        const std::string stream = "data: {\"choices\":[{\"delta\":{\"content\":\"可用\"}}]}\n\n" + deep
                                   + "data: {\"choices\":[{\"delta\":{\"content\":\"桂枝汤\"}}]}\n\ndata: [DONE]\n\n";
        ChatStreamParser parser;
        const std::vector<ChatStreamPiece> pieces = piecesOf(parser, stream, block);
        EXPECT_EQ(pieces, (std::vector<ChatStreamPiece>{{"可用", false}}));
        EXPECT_TRUE(parser.Unreadable());
        // The stream does hold a [DONE] line, but it lies behind the deep one and is never
        // reached.
        EXPECT_FALSE(parser.SawEnd());
    }
}
