#include "shell/api/PressGuard.h"

#include "common/exui/ExuiControl.h"
#include "shell/api/PageHost.h"

#include <cstdint>

namespace {

// How soon a dropped connection frees the buttons of a request it took with it.
constexpr int32_t kConnectionCheckMs = 200;

} // namespace

PressGuard::PressGuard(PageHost& host, std::initializer_list<ExuiControl*> buttons)
    : m_host(host)
    , m_buttons(buttons)
{}

void PressGuard::setButtonsDisabled(bool disabled)
{
    for (ExuiControl* button : m_buttons) {
        button->SetDisabled(disabled);
    }
}

void PressGuard::Begin()
{
    m_state = State::Pending;
    m_releasedEarly = false;
    setButtonsDisabled(true);
    watchConnection();
}

void PressGuard::End(bool taken)
{
    if (m_state != State::Pending) {
        return;
    }
    const bool kept = taken && !m_releasedEarly;
    m_state = kept ? State::Taken : State::Free;
    setButtonsDisabled(kept);
}

void PressGuard::Release()
{
    if (m_state == State::Pending) {
        m_releasedEarly = true;
        return;
    }
    if (m_state != State::Taken) {
        return;
    }
    m_state = State::Free;
    setButtonsDisabled(false);
}

// The connection's loss raises nothing a page sees: while a request is on its way the guard looks at it now and then.
void PressGuard::watchConnection()
{
    if (m_watching) {
        return;
    }
    m_watching = true;
    m_host.PostToUiAfter(kConnectionCheckMs, [this] {
        m_watching = false;
        if (m_state != State::Pending) {
            return;
        }
        if (m_host.ServerConnected()) {
            watchConnection();
            return;
        }
        m_state = State::Free;
        setButtonsDisabled(false);
        if (m_lost) {
            m_lost();
        }
    });
}
