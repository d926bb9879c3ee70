#include "shell/api/SearchAnswer.h"

#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"

SearchAnswer::SearchAnswer(std::string_view type)
    : m_type(type)
{}

void SearchAnswer::Ask(const std::function<void()>& send)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    send();
    m_asked = inFlight.OnItsWay(m_type, before) ? inFlight.LastId() : 0;
    m_shown = 0;
}

bool SearchAnswer::Answers(const ServerReply& reply) const
{
    return m_asked != 0 && reply.request && reply.request->type == m_type && reply.request->id == m_asked;
}

void SearchAnswer::Forget()
{
    m_asked = 0;
    m_shown = 0;
}
