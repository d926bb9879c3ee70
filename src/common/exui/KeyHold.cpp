#include "common/exui/KeyHold.h"

#include "common/exui/ExuiKeys.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

namespace {

int qtKeyOf(int32_t virtualKey)
{
    switch (virtualKey) {
    case 0x0D:
        return Qt::Key_Return;
    case 0x09:
        return Qt::Key_Tab;
    case 0x1B:
        return Qt::Key_Escape;
    default:
        return 0;
    }
}

QString textOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Escape:
        return QString(QChar(0x1B));
    default:
        return {};
    }
}

class ProgramsKeyEvent : public QKeyEvent
{
public:
    using QKeyEvent::QKeyEvent;
};

// The keys waiting, and the application-wide filter that makes them wait: it sees a key before any widget does.
class WaitingKeys : public QObject
{
public:
    static WaitingKeys& Get()
    {
        static auto* keys = new WaitingKeys;
        return *keys;
    }

    void Hold(int32_t pressedNow)
    {
        if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && m_installedOn != app) {
            app->installEventFilter(this);
            m_installedOn = app;
        }
        ++m_holds;
        const int qtKey = qtKeyOf(pressedNow);
        if (qtKey != 0) {
            Waiting again;
            again.event = std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, Qt::NoModifier, textOf(qtKey));
            again.receiver = QApplication::focusWidget();
            m_waiting.push_front(std::move(again));
        }
    }

    void Release()
    {
        if (m_holds > 0 && --m_holds == 0) {
            scheduleNext();
        }
    }

    bool Waits() const { return m_holds > 0 || !m_waiting.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod) {
            return false;
        }
        if (dynamic_cast<const ProgramsKeyEvent*>(event) != nullptr) {
            return false;
        }
        // A key reaches the window first, then the widget with the focus, and then, when that widget leaves it, the
        // widget's parents: it waits once, as the focused widget's (a press served before the hold began passes on).
        if (event == m_giving || !watched->isWidgetType() || !Waits()) {
            return false;
        }
        if (const QWidget* focus = QApplication::focusWidget(); focus != nullptr && watched != focus) {
            return false;
        }
        Waiting waiting;
        waiting.event.reset(event->clone());
        waiting.receiver = static_cast<QWidget*>(watched);
        m_waiting.push_back(std::move(waiting));
        event->accept();
        return true;
    }

private:
    struct Waiting
    {
        std::unique_ptr<QEvent> event;
        QPointer<QWidget> receiver;
    };

    // Queued behind whatever the keys given so far have queued (a key a handler passes on to a list, a focus
    // moved): the next key goes where that left the focus.
    void scheduleNext()
    {
        if (m_scheduled || m_waiting.empty()) {
            return;
        }
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { giveNext(); }, Qt::QueuedConnection);
    }

    void giveNext()
    {
        m_scheduled = false;
        if (m_holds > 0 || m_waiting.empty()) {
            return;
        }
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        // A key typed into a window that has been closed since goes nowhere else.
        QWidget* target = next.receiver.isNull() ? nullptr : QApplication::focusWidget();
        if (target == nullptr) {
            target = next.receiver.data();
        }
        if (target != nullptr) {
            m_giving = next.event.get();
            QCoreApplication::sendEvent(target, next.event.get());
            m_giving = nullptr;
        } else if (next.event->type() == QEvent::KeyRelease) {
            // Nowhere to give it; the key is up all the same.
            ExuiKeys::NoteReleased(ExuiKeys::VirtualKeyFromQt(static_cast<QKeyEvent*>(next.event.get())->key()));
        }
        scheduleNext();
    }

    int m_holds = 0;
    QPointer<QCoreApplication> m_installedOn;
    bool m_scheduled = false;
    const QEvent* m_giving = nullptr;
    std::deque<Waiting> m_waiting;
};

} // namespace

KeyHold::~KeyHold()
{
    Release();
}

void KeyHold::Hold(int32_t pressedNow)
{
    if (m_holding) {
        return;
    }
    m_holding = true;
    WaitingKeys::Get().Hold(pressedNow);
}

void KeyHold::Release()
{
    if (!m_holding) {
        return;
    }
    m_holding = false;
    WaitingKeys::Get().Release();
}

bool KeyHold::KeysWait()
{
    return WaitingKeys::Get().Waits();
}

QKeyEvent* KeyHold::ProgramsKey(bool press, int qtKey)
{
    return new ProgramsKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier, textOf(qtKey));
}
