#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

// One reply from the clinic server as every receiver first reads it: the frame's body as text (UTF-16LE up
// to the first zero code unit) and its "type" (empty when the text does not parse or has none).
class ServerReply
{
public:
    static ServerReply Decode(const ByteBuffer& body);

    Text text;
    Text type;
};
