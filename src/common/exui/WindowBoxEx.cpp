#include "common/exui/WindowBoxEx.h"

#include "common/exui/ExuiLayout.h"
#include "common/exui/WindowKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// The window itself: turns its life into the window events.
class WindowBoxEx::Frame : public QWidget
{
public:
    explicit Frame(WindowBoxEx& owner)
        : m_owner(owner)
    {}

    // Once the window manager has framed the window and shown it, its frame is made to lie on the work area.
    void keepOnWorkAreaWhenShown()
    {
        QWindow* handle = windowHandle();
        if (handle != nullptr && handle->isExposed()) {
            keepOnWorkArea();
            return;
        }
        m_keepOnWorkArea = true;
        if (handle != nullptr) {
            handle->removeEventFilter(this);
            handle->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first exposure comes after the window manager has framed the window: its frame is known now.
        if (m_keepOnWorkArea && watched == windowHandle() && event->type() == QEvent::Expose
            && windowHandle()->isExposed()) {
            m_keepOnWorkArea = false;
            keepOnWorkArea();
        }
        return QWidget::eventFilter(watched, event);
    }
    bool focusNextPrevChild(bool next) override
    {
        // A control that goes out of sight with the focus (its page changed, its panel closed) leaves the focus to
        // the window, as the window system does: it does not wander into the next box, where taking the focus acts
        // (a search hint goes, a date box opens its calendar).
        const QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && focused != this && isAncestorOf(focused) && !focused->isVisibleTo(this)) {
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape leaves a modal window as its close button does; a control that uses the key keeps it.
        if (WindowKeys::IsPlainEscape(*event) && windowModality() != Qt::NonModal) {
            event->accept();
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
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
        raiseResized(event->size());
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // A window manager may report the maximised state after the new size: the state's change is a resize too.
        if (event->type() == QEvent::WindowStateChange) {
            raiseResized(size());
        }
        if (event->type() == QEvent::ActivationChange) {
            m_owner.raiseWindow(
                ExuiWindowEvent::kActivated, ExuiWindowEvent::kMessageActivate, isActiveWindow() ? 1 : 0, 0);
        }
    }

private:
    // The frame on the work area, title bar and all: moved inside it, or, where it is larger, maximised (the window
    // then takes the work area, and its contents follow the resize).
    void keepOnWorkArea()
    {
        const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr || isMaximized() || isMinimized()) {
            return;
        }
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (area.contains(frame)) {
            return;
        }
        if (frame.width() > area.width() || frame.height() > area.height()) {
            showMaximized();
            return;
        }
        const int left = std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width());
        const int top = std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height());
        move(left, top);
    }

    void raiseResized(QSize size)
    {
        const intptr_t kind = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        m_owner.raiseWindow(ExuiWindowEvent::kResized,
                            ExuiWindowEvent::kMessageSize,
                            kind,
                            (static_cast<intptr_t>(size.height() & 0xFFFF) << 16) | (size.width() & 0xFFFF));
    }

    WindowBoxEx& m_owner;
    bool m_keepOnWorkArea = false;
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
        // Centred on the work area with its title bar on it. The window manager's frame is known only once it has
        // framed the window: a frame that then runs off the work area is brought back onto it.
        auto* frameWidget = static_cast<Frame*>(w);
        frameWidget->winId();
        if (const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            QRect frame = w->frameGeometry();
            frame.moveCenter(area.center());
            w->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
        }
        frameWidget->keepOnWorkAreaWhenShown();
        w->showNormal();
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
