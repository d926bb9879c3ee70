/*
 * Free functions that each forward to one ExuiControl member and keep no state of their own. What
 * they add is the flag form: the setters of flags take every non-zero value as true, and the
 * getters give back exactly 1 or 0. Other arguments and results pass through unchanged, with no
 * range check at this level.
 */
#pragma once

#include "common/exui/ExuiControl.h"

// The kit's operations on every control, under the kit's names; the control member stands for its handle.
// Flags are 1/0 as the kit takes them.
inline void ControlSetVisual(ExuiControl& c, int32_t visual)
{
    // 2 and -1 count as shown just like 1; the number itself is not passed on.
    c.SetVisual(visual != 0);
}
inline int32_t ControlGetVisual(const ExuiControl& c)
{
    return c.GetVisual() ? 1 : 0;
}
inline void ControlSetDisabled(ExuiControl& c, int32_t disabled)
{
    c.SetDisabled(disabled != 0);
}
inline int32_t ControlGetDisabled(const ExuiControl& c)
{
    return c.GetDisabled() ? 1 : 0;
}
inline void ControlSetRect(ExuiControl& c, int32_t left, int32_t top, int32_t width, int32_t height)
{
    c.SetRect(left, top, width, height);
}
inline void ControlSetLeft(ExuiControl& c, int32_t left)
{
    c.SetLeft(left);
}
inline void ControlSetTop(ExuiControl& c, int32_t top)
{
    c.SetTop(top);
}
inline void ControlSetWidth(ExuiControl& c, int32_t width)
{
    c.SetWidth(width);
}
inline void ControlSetHeight(ExuiControl& c, int32_t height)
{
    c.SetHeight(height);
}
inline int32_t ControlGetLeft(const ExuiControl& c)
{
    return c.GetLeft();
}
inline int32_t ControlGetTop(const ExuiControl& c)
{
    return c.GetTop();
}
inline int32_t ControlGetWidth(const ExuiControl& c)
{
    return c.GetWidth();
}
inline int32_t ControlGetHeight(const ExuiControl& c)
{
    return c.GetHeight();
}
inline int32_t ControlGetWindowLeft(const ExuiControl& c)
{
    return c.GetWindowLeft();
}
inline int32_t ControlGetWindowTop(const ExuiControl& c)
{
    return c.GetWindowTop();
}
inline void ControlSetTransparency(ExuiControl& c, int32_t alpha)
{
    c.SetTransparency(alpha);
}
inline int32_t ControlGetTransparency(const ExuiControl& c)
{
    return c.GetTransparency();
}
inline void ControlSetFocusControl(ExuiControl& c)
{
    c.SetFocus();
}
// The arguments are pointer-sized, so each can carry an integer or an address; those left out are
// sent as 0.
inline intptr_t
ControlSendMessage(ExuiControl& c, uint32_t message, intptr_t a = 0, intptr_t b = 0, intptr_t c3 = 0, intptr_t d = 0)
{
    return c.SendMessage(message, a, b, c3, d);
}
// Deletes nothing itself: c is a reference to an object held elsewhere.
inline void ControlDestroy(ExuiControl& c)
{
    c.Destroy();
}
// Nothing here unlocks on return or on an exception, so code that locks has to reach
// ControlUnlockUpdate on every path out.
inline void ControlLockUpdate(ExuiControl& c)
{
    c.LockUpdate();
}
inline void ControlUnlockUpdate(ExuiControl& c)
{
    c.UnlockUpdate();
}
