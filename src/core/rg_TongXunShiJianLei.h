#pragma once

#include "common/ByteBuffer.h"
#include "common/EventSlot.h"
#include "common/ObjectClass.h"

#include <cstdint>
#include <string_view>

// A window's connection-event object: the start-up object relays the PACK client's connect, receive and
// close events to a registered copy of it, whose events the window binds. Copies, comparisons and resets
// deal with the object header only: bindings are never copied, so a clone has three unbound events.
class rg_TongXunShiJianLei : public ObjectClass<rg_TongXunShiJianLei>
{
public:
    static constexpr std::string_view kClassName = "rg_TongXunShiJianLei";

    // Construction: a zero header and three free, unbound events.
    rg_TongXunShiJianLei() = default;
    ~rg_TongXunShiJianLei() override;
    rg_TongXunShiJianLei(const rg_TongXunShiJianLei&) = delete;
    rg_TongXunShiJianLei& operator=(const rg_TongXunShiJianLei&) = delete;

    void CopyContent(const rg_TongXunShiJianLei& source) { CopyHeaderFrom(source); }
    bool ContentEquals(const rg_TongXunShiJianLei& /*other*/) const { return true; }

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
