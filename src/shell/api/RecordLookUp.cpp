#include "shell/api/RecordLookUp.h"

#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"

RecordLookUp::RecordLookUp(PressGuardHost& host, std::string_view type, Input input)
    : m_type(type)
    , m_watch(host)
    , m_keepsInput(input == Input::Kept)
{}

bool RecordLookUp::Ask(const Text& record, const std::function<void()>& send)
{
    return ask(record, send, m_keepsInput);
}

bool RecordLookUp::AskAgain(const Text& record, const std::function<void()>& send)
{
    return ask(record, send, false);
}

bool RecordLookUp::ask(const Text& record, const std::function<void()>& send, bool keepInput)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    m_record = record;
    m_watch.Stop();
    send();
    m_requestId = inFlight.NewestPending(m_type, before);
    m_onItsWay = m_requestId != 0;
    if (!m_onItsWay) {
        m_input.Release();
        return false;
    }
    if (keepInput) {
        // The person waits for the record at most its bound, counted once from the pick, even while it is asked again
        // on a connection made again: then it is given up, and what waits goes to the page as that leaves it.
        m_input.HoldAtMost(RequestsInFlight::LookUpBound(), [this] { giveUp(); });
    }
    m_watch.Watch(m_requestId, [this] {
        giveUp();
        // What was typed meanwhile goes to the page as the call above left it.
        m_input.Release();
    });
    return true;
}

void RecordLookUp::giveUp()
{
    if (!m_onItsWay) {
        return;
    }
    m_onItsWay = false;
    m_watch.Stop();
    if (m_noAnswer) {
        m_noAnswer();
    }
}

bool RecordLookUp::Answers(const ServerReply& reply) const
{
    if (!m_onItsWay || !reply.request || reply.request->type != m_type) {
        return false;
    }
    // An earlier pick of the same record may get its answer first: it is that record's answer all the same.
    return reply.request->id == m_requestId || (!m_record.IsEmpty() && reply.request->record == m_record);
}

void RecordLookUp::Done()
{
    // Not sent yet, the look-up is never sent: nobody waits for it now.
    if (m_onItsWay && m_requestId != 0) {
        RequestsInFlight::OnTheConnection().Withdraw(m_requestId);
    }
    m_onItsWay = false;
    m_watch.Stop();
    // Served once the caller has shown the answer: after it has returned.
    m_input.Release();
}
