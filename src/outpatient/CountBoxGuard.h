#pragma once

#include "common/Text.h"

#include <cstddef>
#include <cstdint>

class EditBoxEx;
class ExuiControl;

// Keeps a box of a count on the consultation form (the number of doses) to a whole number while it is typed: an
// edit that makes it anything else is told in a notice and taken back. A figure of another kind is refused whole:
// every key typed on where it was taken back that goes on making a number is refused with it ("2.9" leaves the 2 the
// box held, never 29). A key that makes no number at all (a letter) refuses only itself: the digits typed after it
// are taken. An edit that removes what the box shows (Backspace, typing over a selection) or leaving the box begins
// a new figure. The form is saved whenever the doctor moves on, so a wrong figure has to be stopped where it is
// typed, before any save.
class CountBoxGuard
{
public:
    // `name` names the box in the notice ("剂数"); the notice is shown over `over`.
    CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over);

    // The person starts on the box: what it holds now is what a refused edit goes back to.
    void Begin();
    // After the person changed the box's text: true when it stands (empty or a whole number); otherwise the
    // notice says why, the box holds again what it held before the edit, and false.
    bool Changed();

private:
    // The box holds the last whole figure again, its caret at `caret`; the refusal is told.
    void takeBack(const Text& refusal, size_t caret);

    EditBoxEx& m_box;
    Text m_name;
    ExuiControl& m_over;
    // The last whole figure: what the box shows and the totals use.
    Text m_accepted;
    // The figure being refused: `m_refused` typed at `m_at` of the accepted text in place of `m_replaced` units.
    bool m_refusing = false;
    size_t m_at = 0;
    size_t m_replaced = 0;
    Text m_refused;
    int64_t m_notice = 0;
};
