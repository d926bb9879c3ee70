#include "core/ServerReply.h"

#include <algorithm>
#include <limits>

ServerReply ServerReply::Decode(const ByteBuffer& body)
{
    return FromText(Text::FromUtf16Bytes(body));
}

ServerReply ServerReply::FromText(Text text)
{
    ServerReply reply;
    reply.text = std::move(text);
    // A text that does not parse keeps whatever members were read before the error; "type" then decides.
    reply.parsed = reply.json.Parse(reply.text.ToUtf8());
    reply.type = reply.json.GetString("type");
    return reply;
}

bool ReplySucceeded(const ServerReply& reply)
{
    return reply.parsed && reply.json.GetString("state") == Text("1");
}

int32_t ReplyInt32(const Text& number)
{
    return static_cast<int32_t>(std::clamp<int64_t>(
        number.ToInt64(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
