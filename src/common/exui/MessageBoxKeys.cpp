/*
 * Gives the message box panels of one window their keyboard behaviour. The constructor scans the
 * built controls once and records, for each matching panel, its buttons, its Escape target and
 * whether it holds inputs, then installs itself as an application-wide event filter. From then on
 * Show and Hide of a recorded panel move the focus in and out, and key presses go to the topmost
 * visible box and can end in the press callback. The records and the window are held by plain
 * pointer and reference, so both must outlive this object, and controls built later are not known
 * to it.
 */
#include "common/exui/MessageBoxKeys.h"

#include "common/exui/ButtonEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiWindow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

const Text kClose("关闭");
const Text kDelete("删除");
const Text kCancel("取消");

// One control of these types in a box switches off its Enter handling altogether: enterTarget then
// returns null and the key travels on to the widget.
bool takesKeysItself(ControlType type)
{
    return type == ControlType::EditBoxEx || type == ControlType::AdvancedGridEx || type == ControlType::ComboBoxEx
           || type == ControlType::TreeListEx;
}

Text captionOf(const ExuiControl& button)
{
    return button.GetAttribute(ButtonEx::kCaption).ToText();
}

// The panel counts as inside itself, because takeFocus puts the focus on the panel and
// isAncestorOf is false for the widget it is asked on.
bool within(const QWidget* panel, const QWidget* widget)
{
    return widget != nullptr && (widget == panel || panel->isAncestorOf(widget));
}

} // namespace

MessageBoxKeys::MessageBoxKeys(const ExuiWindow& window, const Text& boxPrefix, Press press)
    : m_window(window)
    , m_press(std::move(press))
{
    const std::vector<ExuiControl*>& controls = window.Controls();
    for (ExuiControl* panel : controls) {
        if (!panel->LayoutName().StartsWith(boxPrefix) || !panel->IsCreated()) {
            continue;
        }
        Box box;
        box.panel = panel;
        ExuiControl* lastButton = nullptr;
        ExuiControl* closePicture = nullptr;
        // Controls come in creation order, so the first button found is the box's first.
        for (ExuiControl* control : controls) {
            if (!control->IsCreated() || !panel->Widget()->isAncestorOf(control->Widget())) {
                continue;
            }
            box.inputs = box.inputs || takesKeysItself(control->Type());
            if (control->Type() == ControlType::ButtonEx) {
                box.buttons.push_back(control);
                // The first button captioned exactly 取消 is kept; later ones do not replace it.
                box.cancelButton =
                    box.cancelButton == nullptr && captionOf(*control) == kCancel ? control : box.cancelButton;
                lastButton = control;
            } else if (control->Type() == ControlType::PictureBoxEx && closePicture == nullptr
                       && control->LayoutName().Contains(kClose)) {
                closePicture = control;
            }
        }
        // With the buttons 确定 and 取消 and no closing picture, lastButton ends on 取消 and Escape
        // presses that. A box with neither picture nor button leaves this null, and handleKey lets
        // the key pass.
        box.escape = closePicture != nullptr ? closePicture : lastButton;
        m_boxes.push_back(box);
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

const MessageBoxKeys::Box* MessageBoxKeys::openBox() const
{
    // The box created last lies on top of the others.
    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it) {
        // isVisible is also false while a parent is hidden, so a box on a page that is not showing
        // claims no keys.
        if (it->panel->IsCreated() && it->panel->Widget()->isVisible()) {
            return &*it;
        }
    }
    return nullptr;
}

MessageBoxKeys::Box* MessageBoxKeys::boxOfPanel(const QObject* widget)
{
    for (Box& box : m_boxes) {
        if (box.panel->Widget() == widget) {
            return &box;
        }
    }
    return nullptr;
}

ExuiControl* MessageBoxKeys::enterTarget(const Box& box, const QWidget* focus)
{
    if (box.inputs || box.buttons.empty()) {
        return nullptr;
    }
    ExuiControl* pressed = box.buttons.front();
    for (ExuiControl* button : box.buttons) {
        // Only the button that itself has the focus replaces the first one: with 确定 and 取消, focus
        // on 取消 presses 取消, focus on the panel presses 确定.
        pressed = button->Widget() == focus ? button : pressed;
    }
    // Enter never deletes: where the button deletes, Enter is the box's 取消.
    if (captionOf(*pressed).Contains(kDelete)) {
        // The caption is searched, not compared, so a longer one such as 确认删除 counts as deleting
        // too.
        return box.cancelButton != nullptr ? box.cancelButton : box.escape;
    }
    return pressed;
}

void MessageBoxKeys::takeFocus(Box& box)
{
    QWidget* panel = box.panel->Widget();
    QWidget* focus = panel->window()->focusWidget();
    // Focus already in the box is left alone, so focusBefore never remembers one of the box's own
    // controls.
    if (within(panel, focus)) {
        return;
    }
    box.focusBefore = focus;
    panel->setFocus(Qt::OtherFocusReason);
}

void MessageBoxKeys::giveFocusBack(Box& box)
{
    QWidget* panel = box.panel->Widget();
    QWidget* before = box.focusBefore.data();
    // Cleared before the early return below, so a later opening cannot send the focus to a place
    // remembered for this one. The QPointer has already turned null if that widget was destroyed
    // meanwhile.
    box.focusBefore.clear();
    const QWidget* focus = panel->window()->focusWidget();
    // The focus goes back only from the box itself: where the page has put it since, it stays.
    if (focus != nullptr && !within(panel, focus)) {
        return;
    }
    if (before != nullptr && before->isVisible() && before->isEnabled() && before->window() == panel->window()) {
        before->setFocus(Qt::OtherFocusReason);
    }
}

bool MessageBoxKeys::moveFocusWithin(const Box& box, QWidget* from, bool forward)
{
    const QWidget* panel = box.panel->Widget();
    // The focus chain is a ring through the whole window, so controls outside the panel are
    // stepped over and the walk ends on coming back to `from`.
    for (QWidget* next = forward ? from->nextInFocusChain() : from->previousInFocusChain(); next != from;
         next = forward ? next->nextInFocusChain() : next->previousInFocusChain()) {
        // Testing the TabFocus bit skips widgets that take focus by click only.
        if (panel->isAncestorOf(next) && next->isVisible() && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus) != 0) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool MessageBoxKeys::handleKey(const QWidget* widget, const QKeyEvent& key)
{
    const Box* box = openBox();
    if (box == nullptr) {
        return false;
    }
    QWidget* panel = box->panel->Widget();
    const bool inBox = within(panel, widget);
    if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && inBox) {
        // Shift+Tab usually arrives as Key_Backtab; a Key_Tab with Shift held is taken as backward
        // as well.
        const bool forward = key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier) == 0;
        QWidget* focus = panel->window()->focusWidget();
        moveFocusWithin(*box, within(panel, focus) ? focus : panel, forward);
        // Tab never leaves the box for a control under it.
        return true;
    }
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    ExuiControl* target = nullptr;
    if (enter && inBox) {
        target = enterTarget(*box, widget);
    } else if (key.key() == Qt::Key_Escape) {
        target = box->escape;
    }
    // A hidden or disabled target is not pressed, and the key goes on as if there were no box.
    if (target == nullptr || !target->Widget()->isVisible() || !target->Widget()->isEnabled()) {
        return false;
    }
    // A held key presses once.
    if (!key.isAutoRepeat()) {
        m_press(*target);
    }
    // Repeats are swallowed too, otherwise a held Enter would reach the focused widget after the
    // first press.
    return true;
}

bool MessageBoxKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide: {
        // Spontaneous events come from the window system, for instance when the window is
        // minimised or restored; the box has not opened or closed then, so the focus stays.
        Box* box = event->spontaneous() ? nullptr : boxOfPanel(watched);
        if (box != nullptr) {
            event->type() == QEvent::Show ? takeFocus(*box) : giveFocusBack(*box);
        }
        return false;
    }
    case QEvent::KeyPress: {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        const QWidget* top = m_window.TopWidget();
        // Every widget of the application passes through this filter, so keys of a separate dialog
        // are let go here.
        if (widget == nullptr || top == nullptr || widget->window() != top) {
            return false;
        }
        return handleKey(widget, *static_cast<QKeyEvent*>(event));
    }
    default:
        return false;
    }
}
