/*
 * Copies three members of a parsed reply; an unparsed one gives three empty texts.
 */
#include "core/replies/VersionReply.h"

VersionReply ParseVersionReply(const ServerReply& reply)
{
    if (!reply.parsed) {
        return {};
    }
    const JsonObject& json = reply.json;
    return {json.GetString("version"), json.GetString("name"), json.GetString("link")};
}
