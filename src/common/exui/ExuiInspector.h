#pragma once

#include "common/TextArray.h"

#include <QImage>
#include <QRect>

#include <cstdint>

class ExuiControl;

// What a person would see of a control, for tests: whether it shows, where, its text and colour, whether it
// is enabled, the current item of lists; and a picture of any window. The list kinds add their own readers
// (rows, cells) beside this class.
class ExuiInspector
{
public:
    // The control's own shown flag (as ControlGetVisual reads it).
    static bool IsShown(const ExuiControl& control);
    // Shown with every parent, so a person could see it on an open window.
    static bool IsOnScreen(const ExuiControl& control);
    // Relative to the parent, and within the window.
    static QRect Rect(const ExuiControl& control);
    static QRect WindowRect(const ExuiControl& control);
    static bool IsEnabled(const ExuiControl& control);
    // The text a person reads: a label's text, an edit box's content (CR LF breaks), a combo box's text, a
    // button's or check box's caption, a window's title, a browser's page as plain text, a calendar's date.
    static Text TextOf(const ExuiControl& control);
    // Text colour as ARGB; background colour as ARGB (0 when the control paints none of its own).
    static uint32_t TextColor(const ExuiControl& control);
    static uint32_t BackgroundColor(const ExuiControl& control);
    // The current item: a combo box's chosen index, the tool bar's first selected item, a tab panel's page,
    // a pager's page, a check or radio box's state, a grid's current row, a tree's current item; -1 when the
    // kind has none. GridInspector reads the rows and cells of the lists.
    static int32_t Current(const ExuiControl& control);
    // The items: a combo box's list, a tool bar's captions, a tab panel's page names.
    static TextArray Items(const ExuiControl& control);
    // A picture of the control as drawn now (of the whole window for a window box).
    static QImage Grab(const ExuiControl& control);
    static bool SavePng(const ExuiControl& control, const Text& path);
};
