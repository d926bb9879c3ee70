#pragma once

#include "common/Text.h"

#include <cstdint>
#include <optional>

class EditBoxEx;
class ExuiControl;

// Keeps a box of a count on the consultation form (the number of doses) to a whole number while it is typed: an
// edit that makes it anything else is told in a notice and taken back, the box showing again its text, caret and
// selection as they were before it. A refused key refuses only itself: the keys typed after it are taken or refused
// each on its own, where they land (a "-" typed over a selected 8, then 2, 3 gives 23). The one exception is a
// decimal point: the digits typed straight after it are its fraction, and taking them would turn 2.9 doses into 29,
// so they are refused with it until the caret is put elsewhere, another key is typed or the box is left. The form is
// saved whenever the doctor moves on, so a wrong figure has to be stopped where it is typed, before any save.
class CountBoxGuard
{
public:
    // `name` names the box in the notice ("剂数"); the notice is shown over `over`.
    CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over);

    // The person starts on the box: no refused fraction goes on from before.
    void Begin() { m_fraction.reset(); }
    // After the person changed the box's text: true when it stands (empty or a whole number); otherwise the
    // notice says why, the edit is taken back, and false.
    bool Changed();

private:
    // Where a refused decimal point was typed: the text the box went back to and the caret in it.
    struct Fraction
    {
        Text standing;
        int32_t caret = 0;
        uint64_t placeMoves = 0;
        Text refusal;
    };
    // The edit only puts digits at the caret of a refused point: they go on with its fraction.
    bool goesOnWithTheFraction(const Text& typed) const;

    EditBoxEx& m_box;
    Text m_name;
    ExuiControl& m_over;
    int64_t m_notice = 0;
    std::optional<Fraction> m_fraction;
};
