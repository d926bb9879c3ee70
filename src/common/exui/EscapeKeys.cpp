#include "common/exui/EscapeKeys.h"

#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/MessageBox.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace {

const Text kClose("关闭");

bool closesItsPanel(const ExuiControl& control)
{
    if (control.Type() == ControlType::PictureBoxEx) {
        return control.LayoutName().Contains(kClose);
    }
    if (control.Type() != ControlType::ButtonEx) {
        return false;
    }
    // A caption may be spaced out to fill its button ("关 闭").
    const Text caption = control.GetAttribute(ButtonEx::kCaption).ToText().Replaced(Text(" "), Text());
    return control.LayoutName().Contains(kClose) || caption == kClose;
}

// What is typed into a search box looks something up: it is no entry of the form.
bool holdsEntry(const ExuiControl& control)
{
    return control.Type() == ControlType::EditBoxEx && !control.LayoutName().Contains(Text("搜索"));
}

} // namespace

EscapeKeys::EscapeKeys(const ExuiWindow& window)
    : m_window(window)
    , m_windowOpenedAt(EditBoxEx::TypingClock())
{
    const auto layerOf = [this](const ExuiControl* panel) -> Layer* {
        for (Layer& layer : m_layers) {
            if (layer.panel == panel) {
                return &layer;
            }
        }
        return nullptr;
    };
    for (ExuiControl* control : window.Controls()) {
        if (!control->IsCreated() || !closesItsPanel(*control)) {
            continue;
        }
        // The close control closes what holds it; only what the code shows is a layer (a close picture laid on
        // the whole page is no close of the page).
        ExuiControl* panel = ExuiControl::FromWidget(control->Widget()->parentWidget());
        if (panel == nullptr || !panel->StartsHidden()) {
            continue;
        }
        Layer* layer = layerOf(panel);
        if (layer == nullptr) {
            m_layers.push_back({panel, control, isList(*panel)});
        } else if (layer->close->Type() != ControlType::PictureBoxEx && control->Type() == ControlType::PictureBoxEx) {
            // The close picture in the corner is the layer's close; a "关闭" button beside it does the same.
            layer->close = control;
        }
    }
    for (ExuiControl* control : window.Controls()) {
        if (control->IsCreated() && isList(*control) && control->StartsHidden() && layerOf(control) == nullptr) {
            m_layers.push_back({control, nullptr, true});
        }
    }
    // A calendar is opened from its date box, which lies outside the layer that holds the calendar.
    for (ExuiControl* control : window.Controls()) {
        if (!control->IsCreated() || control->Type() != ControlType::CalendarBoxEx) {
            continue;
        }
        for (const QWidget* up = control->Widget(); up != nullptr; up = up->parentWidget()) {
            if (Layer* layer = layerOf(ExuiControl::FromWidget(up))) {
                layer->fromAnywhere = true;
                break;
            }
        }
    }
    for (const Layer& layer : m_layers) {
        layer.panel->Widget()->installEventFilter(this);
    }
    if (QWidget* top = window.TopWidget()) {
        top->installEventFilter(this);
    }
}

bool EscapeKeys::isList(const ExuiControl& control)
{
    return control.Type() == ControlType::AdvancedGridEx || control.Type() == ControlType::TreeListEx;
}

bool EscapeKeys::isOpen(const Layer& layer)
{
    return layer.panel->IsCreated() && layer.panel->Widget()->isVisible();
}

const EscapeKeys::Layer* EscapeKeys::layerToClose(const QWidget* reached) const
{
    const QWidget* top = m_window.TopWidget();
    const bool atWindow = reached == top;
    // A modal window closes on Escape itself, so its open layers go first; the main window keeps its panels, and
    // only its pick lists close from anywhere in it.
    const bool windowCloses = atWindow && top->windowModality() != Qt::NonModal;
    const Layer* chosen = nullptr;
    for (const Layer& layer : m_layers) {
        const QWidget* panel = layer.panel->Widget();
        if (!isOpen(layer)) {
            continue;
        }
        const bool reachable =
            atWindow ? windowCloses || layer.fromAnywhere : panel == reached || reached->isAncestorOf(panel);
        // Layers are made in the order they lie: the one made last is on top.
        if (reachable && (chosen == nullptr || layer.panel->CreationOrder() > chosen->panel->CreationOrder())) {
            chosen = &layer;
        }
    }
    return chosen;
}

bool EscapeKeys::holdsUnsavedTyping(const ExuiControl& form, uint64_t openedAt) const
{
    if (const std::function<bool()>* answer = m_window.UnsavedTypingAnswer(form)) {
        return (*answer)();
    }
    const QWidget* panel = form.Widget();
    for (const ExuiControl* control : m_window.Controls()) {
        if (!control->IsCreated() || !holdsEntry(*control)) {
            continue;
        }
        const auto* box = static_cast<const EditBoxEx*>(control);
        if (box->TypedAt() > openedAt && panel->isAncestorOf(box->Widget())) {
            return true;
        }
    }
    return false;
}

bool EscapeKeys::askToClose()
{
    return MessageBox::Show(Text("关闭提示"), Text("当前填写的内容尚未保存，确定要关闭吗？"), Text("确定&&取消")) == 0;
}

// Escape that no layer took: a modal window leaves as its close button does (WindowBoxEx), unless it holds typing
// not yet saved and the person keeps it.
bool EscapeKeys::closeWindow(QKeyEvent& key)
{
    QPointer<QWidget> top = m_window.TopWidget();
    const WindowBoxEx* box = m_window.Box();
    if (top == nullptr || box == nullptr || top->windowModality() == Qt::NonModal
        || !holdsUnsavedTyping(*box, m_windowOpenedAt)) {
        return false;
    }
    key.accept();
    if (!key.isAutoRepeat() && askToClose() && top != nullptr) {
        top->close();
    }
    return true;
}

bool EscapeKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShowToParent) {
        // A form opened (again) starts with nothing typed into it.
        for (Layer& layer : m_layers) {
            if (layer.panel->Widget() == watched) {
                layer.openedAt = EditBoxEx::TypingClock();
            }
        }
        if (watched == m_window.TopWidget()) {
            m_windowOpenedAt = EditBoxEx::TypingClock();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const auto* reached = qobject_cast<const QWidget*>(watched);
    if (!WindowKeys::IsPlainEscape(*key) || reached == nullptr || !reached->isVisible()) {
        return false;
    }
    const Layer* layer = layerToClose(reached);
    if (layer == nullptr) {
        return reached == m_window.TopWidget() && closeWindow(*key);
    }
    if (layer->close != nullptr && (!layer->close->Widget()->isVisible() || !layer->close->Widget()->isEnabled())) {
        // A close the page has put away for now (a step in progress) is not pressed by the key either.
        key->accept();
        return true;
    }
    // A held key closes one layer.
    if (!key->isAutoRepeat()) {
        const QPointer<QWidget> panel = layer->panel->Widget();
        if (!isList(*layer->panel) && holdsUnsavedTyping(*layer->panel, layer->openedAt)
            && (!askToClose() || panel == nullptr || !panel->isVisible())) {
            key->accept();
            return true;
        }
        if (layer->close != nullptr) {
            layer->close->Click();
        } else {
            layer->panel->SetVisual(false);
        }
    }
    key->accept();
    return true;
}
