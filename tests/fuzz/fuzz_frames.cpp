// The PACK frame decoder fed in pieces of every size, each decoded body read as a server reply.
#include "FuzzInput.h"
#include "common/ByteBuffer.h"
#include "common/pack/PackFrameCodec.h"
#include "core/ServerReply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const size_t piece = input.Byte() % 64 + 1;
    const std::string_view stream = input.Rest();
    PackFrameCodec codec;
    size_t frames = 0;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t length = std::min(piece, stream.size() - at);
        const auto status = codec.Feed(
            reinterpret_cast<const uint8_t*>(stream.data() + at), length, [&](const uint8_t* body, size_t bodyLength) {
                if (bodyLength > PackFrameCodec::kMaxBodyLength) {
                    std::abort();
                }
                const ServerReply reply = ServerReply::Decode(ByteBuffer(body, bodyLength));
                (void)reply.type.ToUtf8();
                ++frames;
                return true;
            });
        if (status != PackFrameCodec::Status::Ok) {
            break;
        }
    }
    return 0;
}
