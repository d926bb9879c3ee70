#pragma once

#include "common/Text.h"
#include "shell/api/FormHold.h"

#include <initializer_list>
#include <vector>

class ExuiControl;

// A form whose request is on its way (a patient's file, a package's balances, a binding, an editor's entry, a receipt,
// a formula): from the press until the answer, or until its result is told unknown, it takes no typing, and the button
// that sent it says that it waits. Let go, the form takes typing again and the button shows the caption it had at the
// press (the form's mode: add or save), so that what was sent is there to edit again.
class SendingForm
{
public:
    SendingForm(ExuiControl& button, std::vector<ExuiControl*> inputs);
    SendingForm(ExuiControl& button, std::initializer_list<ExuiControl*> inputs)
        : SendingForm(button, std::vector<ExuiControl*>(inputs))
    {}

    // `waiting` is the button's caption while the request is on its way ("正在保存…").
    void Hold(const Text& waiting);
    void LetGo();
    bool Held() const { return m_hold.Held(); }

private:
    ExuiControl& m_button;
    FormHold m_hold;
    // The button's caption before the press.
    Text m_caption;
};
