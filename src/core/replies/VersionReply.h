#pragma once

#include "common/Text.h"
#include "core/ServerReply.h"

// The "version" reply (it carries no "state"): the version the server expects, the display name shown when
// the client is up to date, and the address of the new program file.
struct VersionReply
{
    Text version;
    Text name;
    Text link;
};
VersionReply ParseVersionReply(const ServerReply& reply);
