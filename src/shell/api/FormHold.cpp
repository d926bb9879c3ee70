/*
 * Disables a form's controls while its request is out and records which ones it changed, so that
 * letting go restores just those.
 */
#include "shell/api/FormHold.h"

#include "common/exui/ExuiControl.h"

#include <utility>

FormHold::FormHold(std::initializer_list<ExuiControl*> controls)
    : m_controls(controls)
{}

FormHold::FormHold(std::vector<ExuiControl*> controls)
    : m_controls(std::move(controls))
{}

void FormHold::Hold()
{
    // A second Hold would find the controls already disabled, empty the record and leave LetGo
    // nothing to enable.
    if (m_held) {
        return;
    }
    m_held = true;
    m_disabled.clear();
    for (ExuiControl* control : m_controls) {
        if (!control->GetDisabled()) {
            control->SetDisabled(true);
            m_disabled.push_back(control);
        }
    }
}

void FormHold::LetGo()
{
    if (!m_held) {
        return;
    }
    m_held = false;
    for (ExuiControl* control : m_disabled) {
        control->SetDisabled(false);
    }
    m_disabled.clear();
}
