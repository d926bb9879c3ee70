/*
 * Swaps the button's caption and holds the inputs together, with the hold's state deciding whether
 * a call does anything.
 */
#include "shell/api/SendingForm.h"

#include "common/exui/ButtonEx.h"
#include "common/exui/ExuiValue.h"

#include <utility>

SendingForm::SendingForm(ExuiControl& button, std::vector<ExuiControl*> inputs)
    : m_button(button)
    , m_hold(std::move(inputs))
{}

void SendingForm::Hold(const Text& waiting)
{
    // A repeated Hold would save the waiting caption as m_caption, and LetGo would then put that
    // back.
    if (m_hold.Held()) {
        return;
    }
    m_caption = m_button.GetAttribute(ButtonEx::kCaption).ToText();
    m_button.SetAttribute(ButtonEx::kCaption, ExuiValue(waiting));
    m_hold.Hold();
}

void SendingForm::LetGo()
{
    if (!m_hold.Held()) {
        return;
    }
    m_button.SetAttribute(ButtonEx::kCaption, ExuiValue(m_caption));
    m_hold.LetGo();
}
