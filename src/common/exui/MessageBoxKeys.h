#pragma once

#include "common/Text.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class ExuiControl;
class ExuiWindow;
class QEvent;
class QKeyEvent;
class QWidget;

// The keys of a window's message boxes, the panels whose layout names start with a given prefix. A box takes the
// keyboard focus when it opens, so that typing never reaches a control under it, and gives it back to where it was
// when it closes; Tab stays among its own controls. While the focus is in a box, Enter presses its first button
// (or the button a person has tabbed to), except where that button deletes: there Enter is its "取消". A box with edit
// boxes or lists of its own keeps Enter for them. Escape presses its close (a picture whose name holds "关闭", else its
// last button) wherever the focus is in the window. Watches the application's events for the window's widgets; keys of
// other windows pass.
class MessageBoxKeys : public QObject
{
public:
    // Presses a button or picture as a click does.
    using Press = std::function<void(ExuiControl& control)>;

    // Reads the window's message boxes from its built controls and starts watching the keys.
    MessageBoxKeys(const ExuiWindow& window, const Text& boxPrefix, Press press);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box
    {
        ExuiControl* panel = nullptr;
        // In creation order: the first is the box's first button.
        std::vector<ExuiControl*> buttons;
        ExuiControl* cancelButton = nullptr;
        ExuiControl* escape = nullptr;
        // Edit boxes or lists that take Enter themselves.
        bool inputs = false;
        // Where the focus was when the box opened.
        QPointer<QWidget> focusBefore;
    };
    // The open box on top, or null.
    const Box* openBox() const;
    Box* boxOfPanel(const QObject* widget);
    // What Enter presses in the box with the focus on `focus`: the button that has the focus, else the first
    // one; none where the box's own inputs take the key.
    static ExuiControl* enterTarget(const Box& box, const QWidget* focus);
    void takeFocus(Box& box);
    void giveFocusBack(Box& box);
    // Moves the focus to the box's next (or previous) control that Tab reaches; false when it has none.
    static bool moveFocusWithin(const Box& box, QWidget* from, bool forward);
    bool handleKey(const QWidget* widget, const QKeyEvent& key);

    const ExuiWindow& m_window;
    Press m_press;
    std::vector<Box> m_boxes;
};
