#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class PressGuardHost;

// Looks now and then at one look-up, list or search that a page waits for, and runs its owner's call once the request
// has ended (answered, given up past its bound, replaced, or gone with its connection: core/RequestsInFlight.h). The
// owner decides whether it still waited for it; a watch never outlives its owner's page.
class RequestWatch
{
public:
    RequestWatch() = default;
    explicit RequestWatch(PressGuardHost& host);
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;
    ~RequestWatch();

    // The window whose UI thread runs the looks; none: the request is not watched.
    void SetHost(PressGuardHost* host) { m_host = host; }
    // Watches request `id` in place of the one watched before; `ended` runs once when it is no longer on its way.
    void Watch(uint64_t id, std::function<void()> ended);
    // Stops watching: its owner has what it waited for.
    void Stop();

private:
    void look(uint64_t watch);

    PressGuardHost* m_host = nullptr;
    uint64_t m_id = 0;
    // Counts the watches, so that a look posted for an earlier one does nothing.
    uint64_t m_watches = 0;
    std::function<void()> m_ended;
    // Looks posted to the UI thread hold this, so that a watch gone with its page is never called back.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
