#pragma once

#include "common/Text.h"

class EditBoxEx;
class ExuiControl;

// Keeps a box of a count on the consultation form (the patient's age, the number of doses) to a whole number
// while it is typed: an edit that makes it anything else is told in a notice and taken back. The form is saved
// whenever the doctor moves on, so a wrong figure has to be stopped where it is typed, before any save.
class CountBoxGuard
{
public:
    // `name` names the box in the notice ("年龄", "剂数"); the notice is shown over `over`.
    CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over);

    // The person starts on the box: what it holds now is what a refused edit goes back to.
    void Begin();
    // After the person changed the box's text: true when it stands (empty or a whole number); otherwise the
    // notice says why, the box holds again what it held before the edit, and false.
    bool Changed();

private:
    EditBoxEx& m_box;
    Text m_name;
    ExuiControl& m_over;
    Text m_accepted;
};
