#pragma once

#include <initializer_list>
#include <vector>

class ExuiControl;

// A form whose request is on its way (a finish, a save, a new entry, a booking): from the press that sends what it
// shows until the answer, or until its result is told unknown, it takes no typing and no new line, so that what was
// sent is what stays shown. Holding disables the form's controls that take input; letting go enables again those the
// hold disabled, and only those, so that everything typed before the press is there to edit again.
class FormHold
{
public:
    FormHold(std::initializer_list<ExuiControl*> controls);
    explicit FormHold(std::vector<ExuiControl*> controls);

    void Hold();
    void LetGo();
    bool Held() const { return m_held; }

private:
    std::vector<ExuiControl*> m_controls;
    // The controls the hold disabled (those already disabled stay as they were).
    std::vector<ExuiControl*> m_disabled;
    bool m_held = false;
};
