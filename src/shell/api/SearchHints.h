#pragma once

class ControlActionTable;
class EditBoxEx;
class LabelEx;

// A search box with its hint label laid over it: a click on the hint hides it and puts the caret at the start of
// the box; the box taking the focus hides the hint, and the box left empty shows it again. Text put into the box
// by code does not move the hint.
void AddSearchHint(ControlActionTable& actions, EditBoxEx& box, LabelEx& hint);
