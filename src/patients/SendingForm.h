#pragma once

#include "common/Text.h"
#include "shell/api/FormHold.h"

#include <vector>

class ExuiControl;

// A form of the patients page whose request is on its way (a new file, a change, a package's balances, a binding, a
// deletion): from the press until the answer, or until its result is told unknown, it takes no typing, and the button
// that sent it says that it waits. Let go, the form takes typing again and the button shows its own caption, so that
// what was sent is there to edit again.
class SendingForm
{
public:
    SendingForm(ExuiControl& button, std::vector<ExuiControl*> inputs);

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
