#pragma once

#include "common/Text.h"

#include <cstdint>
#include <vector>

class ExuiControl;

// The kit's timed pop-up notice: a small panel over the anchor control that closes itself after the given
// milliseconds (kUntilClosed: only when Close is called). The button captions and the kind are accepted for the
// callers' sake; the notice shows its title and text only.
class Notification
{
public:
    // As the outpatient and management forms call it: anchor first.
    static int64_t
    PopUp(ExuiControl& anchor, const Text& title, const Text& text, const Text& buttons, int32_t kind, int32_t ms);
    // As the event handlers call it: anchor after the kind.
    static int64_t
    PopUp(const Text& title, const Text& text, const Text& buttons, int32_t kind, ExuiControl& anchor, int32_t ms);
    static void Close(int64_t handle);
    static constexpr int32_t kUntilClosed = -1;
    // Where a notice lies: centred over its anchor; at the top of it, across the band its page's notices use; centred
    // over it and no wider, its text wrapped to the anchor's width (words over an empty list); just above it, over
    // the band beside it, centred over it and no wider; or over its right end (a line whose text starts at its left).
    enum class Placement
    {
        Centre,
        Top,
        Within,
        Above,
        End,
    };
    static int64_t PopUp(ExuiControl& anchor, const Text& title, const Text& text, int32_t ms, Placement placement);

    struct Shown
    {
        int64_t handle;
        Text title;
        Text text;
        Text anchorName;
    };
    // The notices open now, oldest first.
    static std::vector<Shown> Open();
};

void CloseNotificationBoxEx(int64_t handle);
