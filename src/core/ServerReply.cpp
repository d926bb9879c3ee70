#include "core/ServerReply.h"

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
