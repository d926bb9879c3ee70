#pragma once

#include "common/Text.h"

#include <cstdint>

class EditBoxEx;
class ExuiControl;

// Keeps a box of a count on the consultation form (the number of doses) to a whole number while it is typed: an
// edit that makes it anything else is told in a notice and taken back, the box showing again its text, caret and
// selection as they were before it. A refused key refuses only itself: the keys typed after it are taken or refused
// each on its own, where they land (a "-" typed over a selected 8, then 2, 3 gives 23). The form is saved whenever
// the doctor moves on, so a wrong figure has to be stopped where it is typed, before any save.
class CountBoxGuard
{
public:
    // `name` names the box in the notice ("剂数"); the notice is shown over `over`.
    CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over);

    // The person starts on the box. Nothing to remember: the box keeps what a refused edit goes back to.
    void Begin() {}
    // After the person changed the box's text: true when it stands (empty or a whole number); otherwise the
    // notice says why, the edit is taken back, and false.
    bool Changed();

private:
    EditBoxEx& m_box;
    Text m_name;
    ExuiControl& m_over;
    int64_t m_notice = 0;
};
