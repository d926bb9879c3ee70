#include "shell/api/SearchAnswer.h"

#include "common/exui/Keyboard.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"

Text SearchAnswer::NoAnswerText()
{
    return Text("没有收到诊所的答复，请重新输入");
}

SearchAnswer::SearchAnswer(std::string_view type)
    : m_type(type)
{}

void SearchAnswer::OnNoAnswer(PressGuardHost& host, std::function<void()> noAnswer)
{
    m_watch.SetHost(&host);
    m_noAnswer = std::move(noAnswer);
}

SearchAnswer::~SearchAnswer()
{
    KeyHold::ForgetServeOnceTyped(this);
}

void SearchAnswer::Ask(std::function<void()> send)
{
    if (m_keptKeysBack && KeyHold::GivingBack()) {
        // A key kept for the search that got no answer, given back into its box: the list goes on saying so, and the
        // text it makes, typed before the person could read that, is not asked for. No answer to an earlier text is
        // offered under it either.
        KeyHold::ForgetServeOnceTyped(this);
        m_watch.Stop();
        m_asked = 0;
        m_shown = 0;
        m_unanswered = true;
        return;
    }
    m_keptKeysBack = false;
    m_watch.Stop();
    m_keys.Release();
    const bool kept = KeyHold::ServeOnceTyped(this, [this, send] {
        sendNow(send);
        if (m_unanswered && m_noAnswer) {
            m_noAnswer();
        }
    });
    if (kept) {
        // The letters given back after this one are typed first: the text they make is asked for then. An earlier
        // text still waiting for its turn never leaves.
        if (m_asked != 0) {
            RequestsInFlight::OnTheConnection().Withdraw(m_asked);
        }
        m_asked = 0;
        m_shown = 0;
        m_unanswered = false;
        return;
    }
    sendNow(send);
}

void SearchAnswer::sendNow(const std::function<void()>& send)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    send();
    m_asked = inFlight.NewestPending(m_type, before);
    m_shown = 0;
    // A search that cannot leave (no connection) gets no answer either.
    m_unanswered = m_asked == 0;
    if (m_asked == 0) {
        return;
    }
    m_watch.Watch(m_asked, [this] {
        if (Waiting()) {
            tellNoAnswer();
        }
    });
}

void SearchAnswer::tellNoAnswer()
{
    m_watch.Stop();
    m_unanswered = true;
    m_keptKeysBack = m_keys.Holding();
    if (m_noAnswer) {
        m_noAnswer();
    }
    m_keys.Release();
}

bool SearchAnswer::Answers(const ServerReply& reply) const
{
    return m_asked != 0 && reply.request && reply.request->type == m_type && reply.request->id == m_asked;
}

void SearchAnswer::Shown()
{
    m_shown = m_asked;
    m_watch.Stop();
    m_keptKeysBack = false;
    m_keys.Release();
}

bool SearchAnswer::KeepEnter()
{
    if (!Waiting()) {
        return false;
    }
    // Counted once, from the Enter: a text asked again meanwhile (on a connection made again) adds no bound.
    m_keys.HoldAtMost(
        RequestsInFlight::LookUpBound(),
        [this] {
            if (Waiting()) {
                tellNoAnswer();
            }
        },
        Keyboard::kEnter);
    return true;
}

void SearchAnswer::Forget()
{
    // A text still waiting for its turn is never sent; the answer to one on its way is paired with it all the same,
    // and offers nothing here.
    if (m_asked != 0) {
        RequestsInFlight::OnTheConnection().Withdraw(m_asked);
    }
    m_asked = 0;
    m_shown = 0;
    m_unanswered = false;
    m_keptKeysBack = false;
    m_watch.Stop();
    m_keys.Release();
    KeyHold::ForgetServeOnceTyped(this);
}
