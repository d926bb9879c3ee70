#include "shell/api/RecordLookUp.h"

#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "shell/api/PressGuardHost.h"

namespace {

// How soon a look-up past its bound, or its ended connection, is noticed.
constexpr int32_t kCheckMs = 200;

} // namespace

RecordLookUp::RecordLookUp(PressGuardHost& host, std::string_view type)
    : m_host(host)
    , m_type(type)
    , m_byRecord(RequestsInFlight::PairsByRecord(type))
    , m_alive(std::make_shared<bool>(true))
{}

RecordLookUp::~RecordLookUp()
{
    *m_alive = false;
}

bool RecordLookUp::Ask(const Text& record, const std::function<void()>& send)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    m_record = record;
    m_connection = inFlight.Connection();
    m_askedAt = std::chrono::steady_clock::now();
    const uint64_t ask = ++m_asks;
    send();
    m_onItsWay = inFlight.OnItsWay(m_type, before);
    m_requestId = m_onItsWay ? inFlight.LastId() : 0;
    if (m_onItsWay) {
        watch(ask);
    }
    return m_onItsWay;
}

bool RecordLookUp::Answers(const ServerReply& reply) const
{
    if (!m_onItsWay || !reply.request || reply.request->type != m_type) {
        return false;
    }
    // A reply that names its record answers whichever request asked for it: an earlier pick of the same record may
    // get its answer first.
    return m_byRecord ? !m_record.IsEmpty() && reply.request->record == m_record : reply.request->id == m_requestId;
}

void RecordLookUp::Done()
{
    m_onItsWay = false;
}

void RecordLookUp::watch(uint64_t ask)
{
    m_host.PostToUiAfter(kCheckMs, [this, ask, alive = m_alive] {
        if (!*alive || ask != m_asks || !m_onItsWay) {
            return;
        }
        const bool connectionEnded =
            !m_host.ServerConnected() || RequestsInFlight::OnTheConnection().Connection() != m_connection;
        if (!connectionEnded && std::chrono::steady_clock::now() - m_askedAt < RequestsInFlight::LookUpBound()) {
            watch(ask);
            return;
        }
        m_onItsWay = false;
        if (m_noAnswer) {
            m_noAnswer();
        }
    });
}
