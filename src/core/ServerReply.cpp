#include "core/ServerReply.h"

#include "common/JsonObject.h"

ServerReply ServerReply::Decode(const ByteBuffer& body)
{
    ServerReply reply;
    reply.text = Text::FromUtf16Bytes(body);
    // A text that does not parse keeps whatever members were read before the error; "type" then decides.
    JsonObject object;
    object.Parse(reply.text.ToUtf8());
    reply.type = object.GetString("type");
    return reply;
}
