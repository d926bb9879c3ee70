#pragma once

#include "support/screen/ScreenClinicFixture.h"

#include <QPoint>
#include <QRect>
#include <Qt>

#include <functional>
#include <string>

class AdvancedGridEx;
class ExuiControl;
class ToolBarEx;
class TreeListEx;
class QWidget;
namespace Json {
class Value;
}

// The back office against the scripted clinic as a person works it: every click lands on what is drawn at that
// point of the screen (whichever window or pop-up lies on top), every text arrives as keys or as an input
// method's commit to the widget that has the focus.
class BackOfficeScreenFixture : public ScreenClinicFixture
{
protected:
    // Shows the window and logs in as the clinic's owner by SMS code.
    void logInAsOwner();
    // On the outpatient page, clicks the first visit of the waiting list that waits for the doctor (待诊) where it
    // is drawn and waits until its form shows 处方模版.
    void openWaitingVisit();
    // Closes the report designer a test left open, its changes dropped, and forgets the print template kind.
    void closeReportDesigner();
    // Leaves the page shown for the one of that main navigation caption and comes back to it, each item clicked where
    // it is drawn: the page is entered again, as a person who looked elsewhere comes back.
    void leaveAndComeBack(const char* elsewhere, const char* back);

    // A left click on the widget drawn at `global`, in that widget's own window; a test failure when nothing of
    // the program is drawn there.
    void clickDrawn(QPoint global);
    // The centre of a control as drawn; the centre of a tool-bar item; a point inside a grid element and a tree
    // item (the grid scrolled to it first). Each is a test failure when it is not within the screen (a control, once
    // the program has had time to draw it).
    QPoint centreOf(const char* layoutName);
    QPoint centreOf(const ExuiControl& control);
    QPoint barItem(const ToolBarEx& bar, int index);
    QPoint gridElement(AdvancedGridEx& grid, int row, int column, int element);
    QPoint treeItem(TreeListEx& tree, int index);
    QPoint gridCell(AdvancedGridEx& grid, int row, int column);
    // Clicks an edit box and types `utf8` into whatever took the focus: ASCII as key presses, the rest as an
    // input method commits it. The box's earlier text is selected and replaced.
    void typeInto(const char* layoutName, const char* utf8);
    // Types `utf8` into the widget that has the focus, replacing its text.
    void typeKeys(const char* utf8, QWidget* clicked = nullptr);
    // Whether the control is drawn whole: inside the screen and inside its window's visible area.
    bool drawnWhole(const ExuiControl& control) const;

    // A key as a person presses it: to the window the window manager gave the keyboard.
    static void pressInActiveWindow(Qt::Key key);
    // Presses `key` as pressInActiveWindow does, where it may open the kit's message box (which holds the key until
    // it is answered): once the box is drawn, `seen` reads it and the button captioned `answer` is clicked where it
    // is drawn. Returns the box's text, empty when none opened.
    std::string pressAndAnswer(Qt::Key key, const char* answer, const std::function<void()>& seen = {});
    // Whether `condition` holds within five seconds (the event loop turns meanwhile).
    static bool eventually(const std::function<bool()>& condition);
    // The text a grid shows in element 0 of a cell.
    static std::string cellText(const AdvancedGridEx& grid, int row, int column, int element = 0);
    // Whether the clinic printed a line containing `text`.
    bool clinicPrinted(const std::string& text) const;
};
