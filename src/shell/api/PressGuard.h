#pragma once

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class ExuiControl;
class PageHost;

// One press, one request, for a request that must not go twice (a new record, a booking, a payment). From the press
// that sends it until its reply no press sends it again, and the buttons that send it are disabled, so that a person
// sees it is on its way. A connection that drops meanwhile takes the reply with it: the buttons are freed then. A
// reply that says the clinic took what the form shows may keep them disabled until the form holds a new entry, since
// the second click of a double click can come after a quick reply.
class PressGuard
{
public:
    PressGuard(PageHost& host, std::initializer_list<ExuiControl*> buttons);
    PressGuard(const PressGuard&) = delete;
    PressGuard& operator=(const PressGuard&) = delete;

    // A press sends nothing now: the request is on its way, or the form it sent was taken and is still shown.
    bool Busy() const { return m_state != State::Free; }
    bool Pending() const { return m_state == State::Pending; }
    // The request leaves now.
    void Begin();
    // Its reply has come. Refused, the buttons take presses again; `taken`, they stay disabled until Release.
    void End(bool taken = false);
    // The form holds a new entry: a taken request's buttons take presses again, at once or, while the request is
    // still on its way, once its reply has come.
    void Release();
    // Runs when the connection drops while the request is on its way, once the buttons are free again.
    void OnConnectionLost(std::function<void()> lost) { m_lost = std::move(lost); }

private:
    enum class State
    {
        Free,
        Pending,
        Taken,
    };
    void setButtonsDisabled(bool disabled);
    void watchConnection();

    PageHost& m_host;
    std::vector<ExuiControl*> m_buttons;
    std::function<void()> m_lost;
    State m_state = State::Free;
    // The form was opened for a new entry while the request was on its way.
    bool m_releasedEarly = false;
    bool m_watching = false;
};
