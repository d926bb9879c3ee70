/*
 * Polls a request's fate with delayed calls on the UI thread, each look posting the next while the
 * request is pending, and then runs the owner's call once.
 */
#include "shell/api/RequestWatch.h"

#include "core/RequestsInFlight.h"
#include "shell/api/PressGuardHost.h"

namespace {

// How soon the end of a request is noticed: a small part of the shortest bound.
constexpr int32_t kLookMs = 200;

} // namespace

RequestWatch::RequestWatch(PressGuardHost& host)
    : m_host(&host)
{}

RequestWatch::~RequestWatch()
{
    *m_alive = false;
}

void RequestWatch::Watch(uint64_t id, std::function<void()> ended)
{
    m_id = id;
    m_ended = std::move(ended);
    const uint64_t watch = ++m_watches;
    look(watch);
}

void RequestWatch::Stop()
{
    ++m_watches;
    m_id = 0;
    m_ended = nullptr;
}

void RequestWatch::look(uint64_t watch)
{
    if (m_host == nullptr) {
        return;
    }
    m_host->PostToUiAfter(kLookMs, [this, watch, alive = m_alive] {
        // The flag is tested first: once the watch is destroyed, m_watches may not be read.
        if (!*alive || watch != m_watches) {
            return;
        }
        if (RequestsInFlight::OnTheConnection().Fate(m_id) == RequestFate::Pending) {
            look(watch);
            return;
        }
        // Taken out and stopped before it runs, because the call may start a new Watch, which a
        // later Stop would cancel.
        std::function<void()> ended = std::move(m_ended);
        Stop();
        if (ended) {
            ended();
        }
    });
}
