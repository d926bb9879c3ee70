// A reply's JSON text: parsed, read member by member and written again.
#include "common/JsonObject.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonObject reply;
    if (reply.Parse(text)) {
        for (const char* key : {"type", "state", "data", "0", "1", "msg"}) {
            (void)reply.GetString(key).ToUtf8();
            (void)reply.Has(key);
        }
        JsonObject again;
        if (!again.Parse(reply.ToUtf8())) {
            __builtin_trap();
        }
    }
    return 0;
}
