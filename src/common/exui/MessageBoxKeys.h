#pragma once

#include "common/Text.h"

#include <QObject>

#include <functional>
#include <vector>

class ExuiControl;
class ExuiWindow;
class QEvent;
class QWidget;

// The keys of a window's message boxes, the panels whose layout names start with a given prefix: while one is
// open, Enter presses its first button and Escape its close (a picture whose name holds "关闭", else its last
// button), wherever the focus is in the window. A panel with edit boxes or lists of its own keeps Enter for them
// and answers only Escape. Watches the application's key presses for the window's widgets; keys of other
// windows pass.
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
        ExuiControl* enter = nullptr;
        ExuiControl* escape = nullptr;
    };
    // The open box on top, or null.
    const Box* openBox() const;

    const ExuiWindow& m_window;
    Press m_press;
    std::vector<Box> m_boxes;
};
