#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class AdvancedGridEx;
class ExuiControl;
class QWidget;

// Looks at every shown window as a person does, for the sweep over pages and their pop-ups: whether each window's
// frame lies on the screen above its panel, whether each control one can click or type into is where the window
// system finds it (nothing lies over its centre, not the panel nor another window's frame, no parent cuts it, the
// screen holds it above the panel), and whether each caption and cell text is drawn whole and not covered.
namespace ScreenSweep {

struct Offender
{
    std::string control; // layout name of the control (the grid's for a cell)
    std::string fault;   // what is wrong: "covered by ...", "cut by ...", "under the panel", "text cut", ...
    QRect rect;          // on the screen
    std::string text;    // the text concerned, when there is one
};

// Whether a control that is not of a clicking kind (a picture, a label) answers a click all the same.
using TakesClicks = std::function<bool(const ExuiControl& control)>;

// Controls under a dimming layer are dimmed, not covered, unless they belong to `popup` (the pop-up the
// state shows above its layer; null when it shows none). Pictures and labels that `takesClicks` names are
// looked at as buttons are.
std::vector<Offender> Check(const QWidget* popup, const TakesClicks& takesClicks = {});

std::string Describe(const Offender& offender);

// What a control may come to show in place of the text it shows now (a larger figure of money, the longest of its
// states), given the control and that text (a grid's: each cell's); an empty text when there is nothing to try.
using Widen = std::function<QString(const ExuiControl& control, const QString& shown)>;

// The labels, buttons, one-line boxes and grid cells in view that would not show whole what `widen` gives for
// them: a box that shows "000.00" of 1000.00, a status cell that reads "已发" of 已发药.
std::vector<Offender> WideTextsCut(const Widen& widen);

// The texts of a grid's rows in view that run into the text of the next column in the same row: drawn closer to it
// than `gap` pixels, touching or overlapping it ("3837甘肃陇西" where 库存 and 厂家产地 meet). Hidden columns (no
// width) show nothing and are skipped.
std::vector<Offender> RunTogetherTexts(const AdvancedGridEx& grid, int gap);

// Whether the current page of the page container `pages` reaches down to the foot of its window's inside: along
// the row of pixels `above` over the foot, the share of the window's width where the window system finds no control
// of the page although it finds one higher up at that x (an empty band under the page's columns). A part of the page
// left empty from its top (a gutter between columns) is no band.
struct FootReach
{
    double band = 0;
    int row = 0;      // the row looked at, on the screen
    int foot = 0;     // the first row below the window's inside, on the screen
    std::string gaps; // where the band lies: "x1-x2 x3-x4 ..."
};
FootReach PageFootReach(const QWidget* pages, int above);

} // namespace ScreenSweep
