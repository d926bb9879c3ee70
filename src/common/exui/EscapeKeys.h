#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class ExuiControl;
class ExuiWindow;
class QEvent;
class QKeyEvent;
class QWidget;

// Escape closes the open layer that holds the keyboard focus, as its close control does. A layer is a control the
// layout starts hidden and the code shows: a panel with a close control of its own (a picture or button whose layout
// name holds "关闭", or a button captioned "关闭"), or a pick list. A layer open inside the one that holds the focus
// (a calendar over its form, a pick list beside its edit box) closes first, so one Escape closes one layer. A pick
// list, and the layer a calendar lies in, open from a box outside them and close wherever the focus is in the window;
// a modal window closes its open layers before itself. The key only reaches a layer when the control with the focus
// has not used it: an open combo list, an item editor or a control's own key handler keep it. Press runs the close
// control's click, so the page's own closing runs; a pick list without one is hidden.
//
// Nothing typed is dropped without a word: before the key closes a form (a layer other than a pick list, or the
// modal window itself) that holds typing not yet saved (ExuiWindow::AnswerUnsavedTyping), it asks; "取消" keeps the
// form and all in it. A pick list closes without asking: it holds nothing typed.
class EscapeKeys : public QObject
{
public:
    // Reads the window's layers from its built controls and starts watching them.
    explicit EscapeKeys(const ExuiWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Layer
    {
        ExuiControl* panel = nullptr;
        // Null for a pick list without a close control of its own.
        ExuiControl* close = nullptr;
        // A pick list or a calendar's layer: Escape closes it wherever the focus is.
        bool fromAnywhere = false;
        // The kit's clock of typing when the layer was last opened.
        uint64_t openedAt = 0;
    };
    // The open layer on top among those the key at `reached` may close; null when none is open.
    const Layer* layerToClose(const QWidget* reached) const;
    static bool isOpen(const Layer& layer);
    static bool isList(const ExuiControl& control);
    // Whether `form` (a layer's panel, or the window's box for the window) holds typing not yet saved.
    bool holdsUnsavedTyping(const ExuiControl& form, uint64_t openedAt) const;
    // Asks whether the form may close and drop it; true when the person says so.
    static bool askToClose();
    bool closeWindow(QKeyEvent& key);

    const ExuiWindow& m_window;
    std::vector<Layer> m_layers;
    uint64_t m_windowOpenedAt = 0;
};
