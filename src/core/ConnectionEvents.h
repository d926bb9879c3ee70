#pragma once

#include "common/ByteBuffer.h"
#include "common/EventSlot.h"
#include "common/ObjectClass.h"

#include <cstdint>
#include <string_view>

// A window's connection-event object: the start-up object relays the PACK client's connect, receive and
// close events to a registered copy of it, whose events the window binds. Copies, comparisons and resets
// deal with the object header only: bindings are never copied, so a clone has three unbound events.
class ConnectionEvents : public ObjectClass<ConnectionEvents>
{
public:
    // The class protocol registers and hashes this name; it stays whatever the class is called.
    static constexpr std::string_view kClassName = "rg_TongXunShiJianLei";

    // Construction: a zero header and three free, unbound events.
    ConnectionEvents() = default;
    ~ConnectionEvents() override;
    ConnectionEvents(const ConnectionEvents&) = delete;
    ConnectionEvents& operator=(const ConnectionEvents&) = delete;

    void CopyContent(const ConnectionEvents& source) { CopyHeaderFrom(source); }
    bool ContentEquals(const ConnectionEvents& /*other*/) const { return true; }

    // Connection id.
    EventSlot<uint64_t> Connected;
    // Connection id, the body of one frame, its length in bytes.
    EventSlot<uint64_t, const ByteBuffer&, int32_t> DataReceived;
    // Connection id, the client's code of the socket operation during which the connection ended, its error
    // code.
    EventSlot<uint64_t, int32_t, int32_t> Disconnected;

private:
    // Drops the holder references of Disconnected, DataReceived and Connected, in that order.
    void Destroy();
};
