#pragma once

#include "common/Text.h"
#include "shell/api/FormHold.h"

#include <initializer_list>

class ButtonEx;
class ExuiControl;

// An editor of the management page whose entry is on its way: from the press of its save button until the answer,
// or until the result is told unknown, it takes no typing and its save button reads "正在保存…", so that what was
// sent is what stays shown. Letting go gives the button its caption back (the editor's mode: add or save) and the
// boxes what they held, to be edited again after a refusal or an unknown result.
class EditorHold
{
public:
    EditorHold(ButtonEx& save, std::initializer_list<ExuiControl*> inputs);

    void Hold();
    void LetGo();
    bool Held() const { return m_form.Held(); }

private:
    ButtonEx& m_save;
    FormHold m_form;
    // The save button's caption at the press.
    Text m_mode;
};
