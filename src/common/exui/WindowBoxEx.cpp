#include "common/exui/WindowBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

// The window itself: turns its life into the window events.
class WindowBoxEx::Frame : public QWidget
{
public:
    explicit Frame(WindowBoxEx& owner)
        : m_owner(owner)
    {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        namespace W = ExuiWindowEvent;
        m_owner.raiseWindow(W::kClose, W::kMessageClose, 0, 0);
        event->accept();
        if (!m_owner.m_destroyed) {
            m_owner.m_destroyed = true;
            m_owner.raiseWindow(W::kDestroyed, W::kMessageDestroy, 0, 0);
            deleteLater();
        }
    }
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        const QPoint at = event->pos();
        m_owner.raiseWindow(ExuiWindowEvent::kMoved,
                            ExuiWindowEvent::kMessageMove,
                            0,
                            (static_cast<intptr_t>(at.y() & 0xFFFF) << 16) | (at.x() & 0xFFFF));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const QSize size = event->size();
        const intptr_t kind = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        m_owner.raiseWindow(ExuiWindowEvent::kResized,
                            ExuiWindowEvent::kMessageSize,
                            kind,
                            (static_cast<intptr_t>(size.height() & 0xFFFF) << 16) | (size.width() & 0xFFFF));
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange) {
            m_owner.raiseWindow(
                ExuiWindowEvent::kActivated, ExuiWindowEvent::kMessageActivate, isActiveWindow() ? 1 : 0, 0);
        }
    }

private:
    WindowBoxEx& m_owner;
};

WindowBoxEx::WindowBoxEx()
    : ExuiControl(ControlType::WindowBoxEx, 1)
{}

QWidget* WindowBoxEx::createWidget(QWidget*)
{
    // A window object loaded again (a dialog opened a second time) gets a new window with a life of its own.
    m_destroyed = false;
    auto* frame = new Frame(*this);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    return frame;
}

WindowEvent& WindowBoxEx::Window(int index)
{
    return m_window[static_cast<size_t>(index)];
}

void WindowBoxEx::BindWindow(int index, WindowEvent::Handler handler, EventTarget* holder)
{
    Window(index).Bind(std::move(handler), holder);
}

void WindowBoxEx::raiseWindow(int index, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    m_window[static_cast<size_t>(index)].Deliver(this, this, message, wParam, lParam);
}

void WindowBoxEx::RaiseCreated()
{
    raiseWindow(ExuiWindowEvent::kCreated, ExuiWindowEvent::kMessageCreate, 0, 0);
}

void WindowBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    Widget()->setWindowTitle(toQString(entry.text));
}

void WindowBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    if (attribute == kTitle) {
        Widget()->setWindowTitle(toQString(value.ToText()));
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue WindowBoxEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    return attribute == kTitle ? ExuiValue(fromQString(Widget()->windowTitle())) : ExuiControl::GetAttribute(attribute);
}

void WindowBoxEx::SetLocation(int32_t code)
{
    if (deferToUi([=, this] { SetLocation(code); })) {
        return;
    }
    QWidget* w = Widget();
    if (!w) {
        return;
    }
    switch (code) {
    case 1: {
        w->showNormal();
        if (const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            QRect frame = w->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            w->move(frame.topLeft());
        }
        break;
    }
    case 2:
        w->showMinimized();
        break;
    case 3:
        // Without a window manager nothing maximises the window: it takes the screen's free area itself first.
        if (const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            w->setGeometry(screen->availableGeometry());
        }
        w->showMaximized();
        break;
    default:
        w->showNormal();
        break;
    }
}

void SetLocation_WindowBoxEx(WindowBoxEx& box, int32_t code)
{
    box.SetLocation(code);
}

int32_t GetVisual_WindowBoxEx(const WindowBoxEx& box)
{
    const QWidget* w = box.Widget();
    return w && w->isVisible() && !box.IsDestroyed() ? 1 : 0;
}
