// The PACK frame decoder fed in pieces of every size, each decoded body read as a server reply.
#include "FuzzInput.h"
#include "common/ByteBuffer.h"
#include "common/pack/PackFrameCodec.h"
#include "core/ServerReply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The first byte sets the piece size: 0 gives 1, 63 gives 64 and 64 gives 1 again. The added 1
    // keeps it above zero, as FeedInPieces would not move forward with a piece of 0.
    const size_t piece = input.Byte() % 64 + 1;
    const std::string_view stream = input.Rest();
    PackFrameCodec codec;
    size_t frames = 0;
    FeedInPieces(stream, piece, [&](const uint8_t* bytes, size_t length) {
        const auto status = codec.Feed(bytes, length, [&](const uint8_t* body, size_t bodyLength) {
            if (bodyLength > PackFrameCodec::kMaxBodyLength) {
                std::abort();
            }
            const ServerReply reply = ServerReply::Decode(ByteBuffer(body, bodyLength));
            (void)reply.type.ToUtf8();
            ++frames;
            return true;
        });
        // Any status but Ok ends FeedInPieces, so the codec gets no further bytes after it.
        return status == PackFrameCodec::Status::Ok;
    });
    return 0;
}
