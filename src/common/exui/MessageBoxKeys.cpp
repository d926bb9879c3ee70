#include "common/exui/MessageBoxKeys.h"

#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

const Text kClose("关闭");

bool takesKeysItself(ControlType type)
{
    return type == ControlType::EditBoxEx || type == ControlType::AdvancedGridEx || type == ControlType::ComboBoxEx
           || type == ControlType::TreeListEx;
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
        ExuiControl* firstButton = nullptr;
        ExuiControl* lastButton = nullptr;
        ExuiControl* closePicture = nullptr;
        bool inputs = false;
        // Controls come in creation order, so the first button found is the box's first.
        for (ExuiControl* control : controls) {
            if (!control->IsCreated() || !panel->Widget()->isAncestorOf(control->Widget())) {
                continue;
            }
            inputs = inputs || takesKeysItself(control->Type());
            if (control->Type() == ControlType::ButtonEx) {
                firstButton = firstButton != nullptr ? firstButton : control;
                lastButton = control;
            } else if (control->Type() == ControlType::PictureBoxEx && closePicture == nullptr
                       && control->LayoutName().Contains(kClose)) {
                closePicture = control;
            }
        }
        box.enter = inputs ? nullptr : firstButton;
        box.escape = closePicture != nullptr ? closePicture : lastButton;
        if (box.enter != nullptr || box.escape != nullptr) {
            m_boxes.push_back(box);
        }
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

const MessageBoxKeys::Box* MessageBoxKeys::openBox() const
{
    // The box created last lies on top of the others.
    for (auto it = m_boxes.rbegin(); it != m_boxes.rend(); ++it) {
        if (it->panel->IsCreated() && it->panel->Widget()->isVisible()) {
            return &*it;
        }
    }
    return nullptr;
}

bool MessageBoxKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter && key->key() != Qt::Key_Escape) {
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const QWidget* top = m_window.TopWidget();
    if (widget == nullptr || top == nullptr || widget->window() != top) {
        return false;
    }
    const Box* box = openBox();
    ExuiControl* target = box == nullptr ? nullptr : (enter ? box->enter : box->escape);
    if (target == nullptr || !target->Widget()->isVisible() || !target->Widget()->isEnabled()) {
        return false;
    }
    // A held key presses once.
    if (!key->isAutoRepeat()) {
        m_press(*target);
    }
    return true;
}
