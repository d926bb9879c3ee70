#pragma once

#include "support/screen/ResultFoundOut.h"

#include <QPoint>

#include <string>
#include <vector>

// Steps of the back office's rows of the found-out table (patients, inventory, management, the formula library), in
// the person's hands like the table's own: what they click is clicked where it is drawn.
// A text kept for the whole run, for a row's `const char*` members.
const char* Kept(std::string text);
// The words a box (or the page) says once the list asked again shows what became of a request of `type` (`action`,
// landing in `list`): done, or not shown yet, which leaves the result in doubt (the clinic may still do it).
std::string FoundOutWords(const char* type, const char* action, const char* list, bool done);
// A back-office row of the table: `stem` named done or not done; the press is a click on the control of layout name
// `press`, and the words say what became of `action` in `list`.
FoundOutCase FoundOutRow(const char* stem,
                         const char* type,
                         const char* listType,
                         bool done,
                         std::vector<PersonStep> reach,
                         const char* press,
                         const char* action,
                         const char* list,
                         PersonStep follows);

class ExuiControl;

// Where the item of a tool bar of that caption is drawn, in screen coordinates; (-1, -1) when none is.
QPoint BarItemAt(const ExuiControl& bar, const char* caption);

namespace Person {

// The element (a button in a cell) of a grid clicked where it is drawn, the grid scrolled to it first.
PersonStep ClickElement(const char* gridLayoutName, int row, int column, int element);
// The item of a tool bar of that caption clicked where it is drawn.
PersonStep ClickBarItem(const char* barLayoutName, const char* caption);
// The item of a tree list clicked where it is drawn.
PersonStep ClickTreeItem(const char* treeLayoutName, int index);
// A click on an edit box, then `utf8` typed into it as a person types it (its earlier text selected and replaced).
PersonStep TypeInto(const char* layoutName, const char* utf8);
// An entry of a combo box chosen by its list, as a person drops it down and takes the entry.
PersonStep Choose(const char* comboLayoutName, const char* utf8);
// Waits until a grid lists `rows` rows (its header row counted), drawn and taking clicks.
PersonStep WaitForRows(const char* gridLayoutName, int rows);
// Waits until the control is shown (or hidden).
PersonStep WaitShown(const char* layoutName, bool shown = true);

} // namespace Person
