// An AI answer's event stream of any content, fed in blocks of every size: the reader gives pieces, never
// throws, and reads nothing after it has given up on a line.
#include "FuzzInput.h"
#include "common/ai/ChatStream.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const size_t block = input.Byte() % 128 + 1;
    const std::string_view stream = input.Rest();
    ChatStreamParser parser;
    size_t ends = 0;
    const auto count = [&ends](const std::vector<ChatStreamPiece>& pieces) {
        for (const ChatStreamPiece& piece : pieces) {
            ends += piece.end ? 1 : 0;
            (void)piece.text.ToUtf8();
        }
    };
    FeedInPieces(stream, block, [&](const uint8_t* bytes, size_t length) {
        const bool unreadable = parser.Unreadable();
        const std::vector<ChatStreamPiece> pieces = parser.Feed(bytes, length);
        if (unreadable && !pieces.empty()) {
            std::abort();
        }
        count(pieces);
        return true;
    });
    count(parser.Finish());
    if ((ends > 0) != parser.SawEnd()) {
        std::abort();
    }
    return 0;
}
