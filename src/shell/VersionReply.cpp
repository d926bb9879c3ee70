/*
 * Reads three strings from a JSON reply; text that does not parse gives `{}`.
 */
#include "shell/VersionReply.h"

#include "common/JsonObject.h"

VersionReply ParseVersionReply(const Text& reply)
{
    JsonObject json;
    if (!json.Parse(reply)) {
        return {};
    }
    return {json.GetString("version"), json.GetString("name"), json.GetString("link")};
}
