#include "common/exui/KeyHold.h"

#include "common/exui/ExuiKeys.h"
#include "common/exui/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

// A key that only types into a box: a character, input-method text, or one erased.
bool typesText(const QEvent& event)
{
    if (event.type() == QEvent::InputMethod) {
        return true;
    }
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) {
        return true;
    }
    const QString text = key.text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// What the window system hands a window, which passes it on to what it draws at the event's point (or, a close, to
// the window's own widget). A move with a button down belongs to its press: it waits with it.
bool isWindowInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// A mouse or wheel event as the window system made it. A Qt pointer event shares its point with its device, which the
// next event of the device moves: what waits is the event's values, and the event is made again from them when it is
// served, as the window system made it (spontaneous, a double click's press marked as such).
struct MadePointer
{
    QEvent::Type type = QEvent::None;
    QPointF position;
    QPointF scenePosition;
    QPointF globalPosition;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    const QPointingDevice* device = nullptr;
    quint64 timestamp = 0;
    bool doubleClick = false;
    QPoint pixelDelta;
    QPoint angleDelta;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool inverted = false;
    Qt::MouseEventSource source = Qt::MouseEventNotSynthesized;
};

MadePointer madePointer(const QSinglePointEvent& event)
{
    MadePointer made;
    made.type = event.type();
    made.position = event.position();
    made.scenePosition = event.scenePosition();
    made.globalPosition = event.globalPosition();
    made.button = event.button();
    made.buttons = event.buttons();
    made.modifiers = event.modifiers();
    made.device = event.pointingDevice() != nullptr ? event.pointingDevice() : QPointingDevice::primaryPointingDevice();
    made.timestamp = event.timestamp();
    if (event.type() == QEvent::Wheel) {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        made.pixelDelta = wheel.pixelDelta();
        made.angleDelta = wheel.angleDelta();
        made.phase = wheel.phase();
        made.inverted = wheel.inverted();
        made.source = wheel.source();
    } else {
        made.doubleClick = static_cast<const QMouseEvent&>(event).flags().testFlag(Qt::MouseEventCreatedDoubleClick);
    }
    return made;
}

// The event's flags (spontaneous above all: a press from the window system gives the focus to what takes it by a
// click) are those of the event as it was made.
class MouseMadeAgain : public QMouseEvent
{
public:
    MouseMadeAgain(const MadePointer& made, const QEvent& asMade)
        : QMouseEvent(made.type,
                      made.position,
                      made.scenePosition,
                      made.globalPosition,
                      made.button,
                      made.buttons,
                      made.modifiers,
                      made.device)
    {
        setTimestamp(made.timestamp);
        m_doubleClick = made.doubleClick ? 1 : 0;
        QEvent::operator=(asMade);
    }
};

class WheelMadeAgain : public QWheelEvent
{
public:
    WheelMadeAgain(const MadePointer& made, const QEvent& asMade)
        : QWheelEvent(made.position,
                      made.globalPosition,
                      made.pixelDelta,
                      made.angleDelta,
                      made.buttons,
                      made.modifiers,
                      made.phase,
                      made.inverted,
                      made.source,
                      made.device)
    {
        setTimestamp(made.timestamp);
        QEvent::operator=(asMade);
    }
};

std::unique_ptr<QEvent> madeAgain(const MadePointer& made, const QEvent& asMade)
{
    if (made.type == QEvent::Wheel) {
        return std::make_unique<WheelMadeAgain>(made, asMade);
    }
    return std::make_unique<MouseMadeAgain>(made, asMade);
}

// The top-level widget a window of the window system shows.
QWidget* widgetOf(const QWindow* window)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) {
            return top;
        }
    }
    return nullptr;
}

// The person's input that waits, and the application-wide filter that makes it wait: it sees every event before the
// window or widget it is for.
class WaitingInput : public QObject
{
public:
    static WaitingInput& Get()
    {
        static auto* input = new WaitingInput;
        return *input;
    }

    void Hold(int32_t pressedNow)
    {
        if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && m_installedOn != app) {
            app->installEventFilter(this);
            m_installedOn = app;
        }
        QWidget* focus = QApplication::focusWidget();
        if (m_holds == 0 && m_waiting.empty()) {
            m_holdWindow = focus != nullptr ? focus->window() : QApplication::activeWindow();
        }
        ++m_holds;
        const int qtKey = qtKeyOf(pressedNow);
        if (qtKey != 0) {
            Waiting again;
            again.event = std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, Qt::NoModifier, textOf(qtKey));
            again.receiver = focus;
            again.madeIn = focus != nullptr ? focus->window() : nullptr;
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
    bool Giving() const { return m_serving > 0; }

    bool ServeOnceTyped(const void* owner, std::function<void()> serve)
    {
        ForgetServeOnceTyped(owner);
        QWidget* box = QApplication::focusWidget();
        if (m_serving == 0 || box == nullptr || !typingWaits()) {
            return false;
        }
        m_onceTyped.push_back(OnceTyped{owner, box, std::move(serve)});
        return true;
    }

    void ForgetServeOnceTyped(const void* owner)
    {
        std::erase_if(m_onceTyped, [owner](const OnceTyped& kept) { return kept.owner == owner; });
    }

    void CloseWindow(QWidget& window)
    {
        ++m_programCloses;
        window.close();
        --m_programCloses;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowUnblocked) {
            // A modal box has gone: the input that waited for it goes on.
            if (m_holds == 0 && !m_waiting.empty()) {
                scheduleNext();
            }
            return false;
        }
        if (event == m_giving || !Waits()) {
            return false;
        }
        if (isKey(type)) {
            return holdKey(watched, event);
        }
        if (watched->isWindowType() && isWindowInput(*event)) {
            return holdWindowInput(static_cast<QWindow*>(watched), event);
        }
        return false;
    }

private:
    struct Waiting
    {
        // The event; of a mouse or wheel event, only its flags count (its point moves on with its device).
        std::unique_ptr<QEvent> event;
        std::optional<MadePointer> pointer;
        // A key: the widget that had the focus when it was typed.
        QPointer<QWidget> receiver;
        // Window input: the window the window system handed it to.
        bool windowInput = false;
        QPointer<QWindow> window;
        // The window it was made in.
        QPointer<QWidget> madeIn;
    };

    // What is kept to be served once the keys that type on into `box` have been served.
    struct OnceTyped
    {
        const void* owner = nullptr;
        QPointer<QWidget> box;
        std::function<void()> serve;
    };

    static bool isKeyRelease(const Waiting& waiting)
    {
        return !waiting.windowInput && waiting.event->type() == QEvent::KeyRelease;
    }

    // The next waiting input other than a key's release types into the box with the focus.
    bool typingWaits() const
    {
        const auto next = std::find_if_not(m_waiting.begin(), m_waiting.end(), isKeyRelease);
        return next != m_waiting.end() && !next->windowInput && typesText(*next->event);
    }

    // Whether the input first in line goes on typing into the boxes whose keys are awaited: a key's release, or a key
    // that types, while the focus is still in them.
    bool typingGoesOn() const
    {
        const Waiting& next = m_waiting.front();
        if (next.windowInput || !(isKeyRelease(next) || typesText(*next.event))) {
            return false;
        }
        const QWidget* focus = QApplication::focusWidget();
        return std::all_of(
            m_onceTyped.begin(), m_onceTyped.end(), [focus](const OnceTyped& kept) { return kept.box == focus; });
    }

    void serveOnceTyped()
    {
        std::vector<OnceTyped> kept = std::exchange(m_onceTyped, {});
        for (OnceTyped& once : kept) {
            once.serve();
        }
    }

    bool holdKey(QObject* watched, QEvent* event)
    {
        if (dynamic_cast<const ProgramsKeyEvent*>(event) != nullptr) {
            return false;
        }
        // A key reaches the window first, then the widget with the focus, and then, when that widget leaves it, the
        // widget's parents: it waits once, as the focused widget's (a press served before the hold began passes on).
        if (!watched->isWidgetType()) {
            return false;
        }
        if (const QWidget* focus = QApplication::focusWidget(); focus != nullptr && watched != focus) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (takenByBox(widget->window())) {
            return false;
        }
        Waiting waiting;
        waiting.event.reset(event->clone());
        waiting.receiver = widget;
        waiting.madeIn = widget->window();
        m_waiting.push_back(std::move(waiting));
        event->accept();
        return true;
    }

    bool holdWindowInput(QWindow* window, QEvent* event)
    {
        // A window the program closes, or one closed while an input is served (a key's own close), closes now.
        if (event->type() == QEvent::Close && (m_programCloses > 0 || m_serving > 0)) {
            return false;
        }
        QWidget* madeIn = widgetOf(window);
        if (madeIn == nullptr || takenByBox(madeIn)) {
            return false;
        }
        Waiting waiting;
        waiting.event.reset(event->clone());
        if (event->type() != QEvent::Close) {
            waiting.pointer = madePointer(*static_cast<QSinglePointEvent*>(event));
        }
        waiting.windowInput = true;
        waiting.window = window;
        waiting.madeIn = madeIn;
        m_waiting.push_back(std::move(waiting));
        event->accept();
        return true;
    }

    // The window whose input waits: that of the input first in line, or, none waiting yet, the one the hold began in.
    const QWidget* waitingFor() const
    {
        return m_waiting.empty() ? m_holdWindow.data() : m_waiting.front().madeIn.data();
    }

    // Input for a box opened over the window whose input waits goes to the box at once: a modal one, or the kit's box
    // that tells of an earlier press without taking the keys typed elsewhere, whose buttons the person clicks while a
    // load holds the window under it.
    bool takenByBox(const QWidget* window) const
    {
        const QWidget* modal = QApplication::activeModalWidget();
        const bool box =
            (modal != nullptr && window == modal) || window->objectName() == QLatin1String(MessageBox::kObjectName);
        return box && waitingFor() != window;
    }

    // A modal box is open over the window the input was made in: it waits until the box has closed, so that none of
    // it is typed into the box.
    static bool behindModalBox(const Waiting& waiting)
    {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && !waiting.madeIn.isNull() && waiting.madeIn.data() != modal;
    }

    // Queued behind whatever the input given so far has queued (a key a handler passes on to a list, a focus
    // moved): the next input goes where that left the focus.
    void scheduleNext()
    {
        if (m_scheduled || (m_waiting.empty() && m_onceTyped.empty())) {
            return;
        }
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { giveNext(); }, Qt::QueuedConnection);
    }

    // What waits is given in one go, each input after what the one before has queued, until a hold begins or a box
    // takes the input: given one input a turn of the event loop, it would keep the input the person makes meanwhile
    // waiting behind it, turn after turn, for as long as they go on (a wheel turned notch by notch until what it
    // scrolls is in view, then a click there), and serve it on a screen other than the one it was made on.
    void giveNext()
    {
        m_scheduled = false;
        while (giveOne()) {
            if (m_waiting.empty()) {
                scheduleNext();
                return;
            }
            QCoreApplication::sendPostedEvents();
        }
    }

    // Gives the input first in line, unless it must wait; false when none was given.
    bool giveOne()
    {
        if (!m_onceTyped.empty()
            && (m_holds > 0 || m_waiting.empty() || behindModalBox(m_waiting.front()) || !typingGoesOn())) {
            serveOnceTyped();
        }
        if (m_holds > 0 || m_waiting.empty() || behindModalBox(m_waiting.front())) {
            return false;
        }
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_serving;
        std::unique_ptr<QEvent> again;
        if (next.pointer) {
            again = madeAgain(*next.pointer, *next.event);
        }
        QEvent* given = again ? again.get() : next.event.get();
        const QEvent* outer = std::exchange(m_giving, given);
        if (!next.windowInput) {
            giveKey(next);
        } else if (!next.window.isNull()) {
            // As the window system delivers it (notify keeps the event spontaneous): the window passes it on to what
            // it draws at the event's point now. Input of a window closed since goes nowhere.
            QCoreApplication::instance()->notify(next.window.data(), given);
        }
        m_giving = outer;
        --m_serving;
        return true;
    }

    static void giveKey(const Waiting& key)
    {
        // A key typed into a window that has been closed since goes nowhere else. No widget has the focus while the
        // window system gives the window the keyboard back (a box over it has just closed): the key goes where the
        // window's focus is.
        QWidget* target = key.receiver.isNull() ? nullptr : QApplication::focusWidget();
        if (target == nullptr && !key.receiver.isNull() && !key.madeIn.isNull()) {
            target = key.madeIn->focusWidget();
        }
        if (target == nullptr) {
            target = key.receiver.data();
        }
        if (target != nullptr) {
            QCoreApplication::sendEvent(target, key.event.get());
        } else if (key.event->type() == QEvent::KeyRelease) {
            // Nowhere to give it; the key is up all the same.
            ExuiKeys::NoteReleased(ExuiKeys::VirtualKeyFromQt(static_cast<QKeyEvent*>(key.event.get())->key()));
        }
    }

    int m_holds = 0;
    QPointer<QCoreApplication> m_installedOn;
    bool m_scheduled = false;
    const QEvent* m_giving = nullptr;
    int m_serving = 0;
    int m_programCloses = 0;
    QPointer<QWidget> m_holdWindow;
    std::deque<Waiting> m_waiting;
    std::vector<OnceTyped> m_onceTyped;
};

} // namespace

KeyHold::KeyHold() = default;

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
    WaitingInput::Get().Hold(pressedNow);
}

void KeyHold::HoldAtMost(std::chrono::milliseconds bound, std::function<void()> atBound, int32_t pressedNow)
{
    if (m_holding) {
        return;
    }
    Hold(pressedNow);
    m_atBound = std::move(atBound);
    if (!m_bound) {
        m_bound = std::make_unique<QTimer>();
        m_bound->setSingleShot(true);
        // To the millisecond: the bound is a promise the person can count on.
        m_bound->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_bound.get(), &QTimer::timeout, m_bound.get(), [this] {
            if (!m_holding) {
                return;
            }
            if (std::function<void()> atBound = std::move(m_atBound)) {
                atBound();
            }
            Release();
        });
    }
    m_bound->start(static_cast<int>(bound.count()));
}

void KeyHold::Release()
{
    if (m_bound) {
        m_bound->stop();
    }
    m_atBound = nullptr;
    if (!m_holding) {
        return;
    }
    m_holding = false;
    WaitingInput::Get().Release();
}

bool KeyHold::KeysWait()
{
    return WaitingInput::Get().Waits();
}

bool KeyHold::GivingBack()
{
    return WaitingInput::Get().Giving();
}

QKeyEvent* KeyHold::ProgramsKey(bool press, int qtKey)
{
    return new ProgramsKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier, textOf(qtKey));
}

void KeyHold::CloseWindow(QWidget& window)
{
    WaitingInput::Get().CloseWindow(window);
}

bool KeyHold::ServeOnceTyped(const void* owner, std::function<void()> serve)
{
    return WaitingInput::Get().ServeOnceTyped(owner, std::move(serve));
}

void KeyHold::ForgetServeOnceTyped(const void* owner)
{
    WaitingInput::Get().ForgetServeOnceTyped(owner);
}
