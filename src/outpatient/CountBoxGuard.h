#pragma once

#include "common/Text.h"

#include <cstdint>

class EditBoxEx;
class ExuiControl;

// Keeps a box of a count on the consultation form (the number of doses) to a whole number while it is typed: an
// edit that makes it anything else is told in a notice and taken back, the box showing again its text, caret and
// selection as they were before it. A refused key refuses only itself: the keys typed after it are taken or refused
// each on its own, where they land (a "-" typed over a selected 8, then 2, 3 gives 23). The one exception is a
// decimal point: the digits typed straight after it are its fraction, and taking them would turn 2.9 doses into 29
// and .25 into 25, so they are refused with it, wherever the point stood, until the caret is put elsewhere, another
// key is typed or the box is left (common/exui/TypedLine.h). The form is saved whenever the doctor moves on, so a
// wrong figure has to be stopped where it is typed, before any save.
class CountBoxGuard
{
public:
    // `name` names the box in the notice ("剂数"); the notice is shown over `over`.
    CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over);

    // After the person changed the box's text: true when it stands (empty or a whole number); otherwise the
    // notice says why, the edit is taken back, and false.
    bool Changed();

private:
    EditBoxEx& m_box;
    Text m_name;
    ExuiControl& m_over;
    int64_t m_notice = 0;
    // What the last refusal said: the digits of a refused point are refused in its words.
    Text m_refusal;
};
