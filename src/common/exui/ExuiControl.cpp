/*
 * Wraps one Qt widget as a kit control. Create builds the widget through the kind's createWidget,
 * marks it with the wrapper's address and installs the Bridge on it; ApplyLayout can do its work
 * after that. Input then runs from Qt through Bridge::eventFilter to raiseCommon, which delivers
 * it to the bound slot. Calls that change the control pass deferToUi first, which queues them when
 * they come from another thread, while getters read directly. The widget is held weakly, because
 * Qt may delete it before the wrapper goes.
 */
#include "common/exui/ExuiControl.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiKeys.h"
#include "common/exui/ExuiLayout.h"
#include "common/exui/KeyHold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QThread>
#include <QWheelEvent>

#include <cassert>

namespace {

// The dynamic property that ties a widget to its wrapper: Create stores the address, FromWidget
// reads it and the destructor clears it.
const char* const kWrapperProperty = "exuiControl";

// Controls are created on the UI thread only, so a plain counter orders them.
uint64_t g_created = 0;

} // namespace

// Lives on the UI thread beside the wrapper: the context of every connection and the filter that turns the
// widget's input into the common events.
class ExuiControl::Bridge : public QObject
{
public:
    explicit Bridge(ExuiControl& owner)
        : m_owner(owner)
    {}

    // Returns false on every path, so the widget still handles the event itself after the slots
    // have run. Positions are relative to the watched widget, which may be an inner one added by
    // watchWidget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        namespace E = ExuiCommonEvent;
        if (takesNoInput(watched, event->type())) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton) {
                // Remembers where the left press landed, so that the release counts as a click
                // just when it comes to the same widget.
                m_pressed = watched;
            }
            // For these kinds the click follows the press at once, and the release branch skips
            // it, so one press does not give two clicks.
            if (mouse->button() == Qt::LeftButton && m_owner.clicksOnPress()) {
                m_owner.raiseCommon(E::kMouseDown, at.x(), at.y(), static_cast<int32_t>(mouse->button()));
                m_owner.raiseCommon(E::kClick, at.x(), at.y());
                break;
            }
            m_owner.raiseCommon(E::kMouseDown, at.x(), at.y(), static_cast<int32_t>(mouse->button()));
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            auto* widget = qobject_cast<QWidget*>(watched);
            // Qt keeps sending the mouse to the pressed widget while the button is down, so the
            // release can lie outside it; dragging off before letting go cancels the click.
            const bool inside = widget && widget->rect().contains(at);
            m_owner.raiseCommon(E::kMouseUp, at.x(), at.y(), static_cast<int32_t>(mouse->button()));
            if (mouse->button() == Qt::LeftButton) {
                const bool wasPressed = m_pressed == watched;
                // Cleared before the click goes out. Qt sends a double click as press, release,
                // double click, release; as the third event sets no pressed widget, the last
                // release raises kMouseUp but no second kClick.
                m_pressed = nullptr;
                if (wasPressed && inside && !m_owner.raisesClickItself() && !m_owner.clicksOnPress()) {
                    m_owner.raiseCommon(E::kClick, at.x(), at.y());
                }
            } else if (mouse->button() == Qt::RightButton && inside) {
                m_owner.raiseCommon(E::kRightClick, at.x(), at.y());
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_owner.raiseCommon(E::kDoubleClick, at.x(), at.y());
            break;
        }
        case QEvent::Enter:
            m_owner.raiseCommon(E::kMouseEnter);
            break;
        case QEvent::Leave:
            m_owner.raiseCommon(E::kMouseLeave);
            break;
        case QEvent::Wheel: {
            // Qt counts in eighths of a degree, so a usual notch of 15 degrees gives 120; a purely
            // sideways scroll gives 0.
            const int amount = static_cast<QWheelEvent*>(event)->angleDelta().y();
            m_owner.raiseCommon(E::kWheel, 0, 0, amount);
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const int32_t vk = ExuiKeys::VirtualKeyFromQt(key->key());
            // Noted before the event is raised, so the key record is already up to date when a
            // handler runs.
            ExuiKeys::NotePressed(vk);
            m_owner.raiseCommon(E::kKeyDown, 0, 0, vk);
            // One key press can raise both events: Shift+A gives kKeyDown and then kChar with 65.
            // Enter carries a carriage return as its text, which is not printable, so it raises
            // kKeyDown alone.
            for (const QChar c : key->text()) {
                if (c.isPrint()) {
                    m_owner.raiseCommon(E::kChar, c.unicode());
                }
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const int32_t vk = ExuiKeys::VirtualKeyFromQt(key->key());
            ExuiKeys::NoteReleased(vk);
            m_owner.raiseCommon(E::kKeyUp, 0, 0, vk);
            break;
        }
        case QEvent::InputMethod:
            // Text composed in an input method arrives here rather than as key text; a commit of
            // two characters from the basic plane raises kChar twice.
            for (const QChar c : static_cast<QInputMethodEvent*>(event)->commitString()) {
                m_owner.raiseCommon(E::kChar, c.unicode());
            }
            break;
        case QEvent::FocusIn:
            m_owner.raiseCommon(E::kFocus, E::kFocusReceived);
            break;
        case QEvent::FocusOut:
            m_owner.raiseCommon(E::kFocus, E::kFocusLost);
            break;
        case QEvent::Show:
        case QEvent::Hide:
            // An inner widget may show, hide or resize on its own; the check keeps that from being
            // reported as a change of the whole control.
            if (watched == m_owner.m_widget.data()) {
                m_owner.raiseCommon(E::kShowChanged, event->type() == QEvent::Show ? 1 : 0);
            }
            break;
        case QEvent::Resize:
            if (watched == m_owner.m_widget.data()) {
                const QSize size = static_cast<QResizeEvent*>(event)->size();
                m_owner.raiseCommon(E::kResized, size.width(), size.height());
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Qt hands the mouse of a disabled widget to its parent, but only after this filter has seen it: a control
    // disabled (a form on its way, a close put away) would still raise its clicks.
    static bool takesNoInput(QObject* watched, QEvent::Type type)
    {
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick) {
            return false;
        }
        // isEnabled() is also false when an ancestor is disabled, so disabling a form silences the
        // mouse events of the controls in it.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        return widget != nullptr && !widget->isEnabled();
    }

    ExuiControl& m_owner;
    QObject* m_pressed = nullptr;
};

ExuiControl::ExuiControl(ControlType type, int ownEventCount)
    : m_type(type)
    , m_bridge(std::make_unique<Bridge>(*this))
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The wrapper may be constructed on another thread, but a Qt event filter has to live on
        // the thread of the widget it watches, and queued calls run on the thread of their
        // receiver. Without an application object the Bridge stays where it was made.
        if (m_bridge->thread() != app->thread()) {
            m_bridge->moveToThread(app->thread());
        }
    }
    for (int i = 0; i < ownEventCount; ++i) {
        // Each slot sits behind its own pointer, so its address holds while the vector grows.
        m_own.push_back(std::make_unique<ControlEvent>());
    }
}

ExuiControl::~ExuiControl()
{
    // The widget belongs to its Qt parent and can outlive the wrapper; clearing the mark keeps
    // FromWidget from returning a dangling pointer.
    if (QWidget* widget = m_widget.data()) {
        widget->setProperty(kWrapperProperty, QVariant());
    }
}

namespace {
const QColor kDisabledText(0x5F, 0x63, 0x68);
} // namespace

QWidget* ExuiControl::Create(QWidget* parent, const Text& layoutName)
{
    assert(onUiThread());
    m_layoutName = layoutName;
    // Counts from 1, so an order of 0 means the control has not been created.
    m_creationOrder = ++g_created;
    QWidget* widget = createWidget(parent);
    // Set before onCreated, so the kind's override can already use Widget() and operations built
    // on it.
    m_widget = widget;
    widget->setObjectName(toQString(layoutName));
    widget->setProperty(kWrapperProperty, QVariant::fromValue(static_cast<void*>(this)));
    widget->installEventFilter(m_bridge.get());
    // A read-only (disabled) control still shows its content to be read: its text is a dark grey that reads
    // at 5:1 on the disabled ground, not the style's pale grey.
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, kDisabledText);
    }
    widget->setPalette(palette);
    onCreated();
    return widget;
}

// By default the control's own widget holds the children of every page; a kind with separate pages
// overrides this.
QWidget* ExuiControl::ChildHost(int) const
{
    return m_widget.data();
}

ExuiControl* ExuiControl::FromWidget(const QWidget* widget)
{
    // Looks at the widget and, failing that, at its direct parent, and stops there. A line edit
    // directly inside a combo box thus finds the combo's wrapper, while a widget two levels down
    // gives null.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kWrapperProperty);
        if (value.isValid()) {
            return static_cast<ExuiControl*>(value.value<void*>());
        }
        if (w != widget) {
            break;
        }
    }
    return nullptr;
}

ControlEvent& ExuiControl::Common(int index)
{
    // Slot 15 is excluded because element events have eight values and a type of their own; they
    // go through BindElement and raiseElement.
    assert(index >= 0 && index < ExuiCommonEvent::kCount && index != ExuiCommonEvent::kElement);
    return m_common[static_cast<size_t>(index)];
}

ControlEvent& ExuiControl::Own(int index)
{
    // Valid indexes run from 0 to OwnEventCount() - 1, the count the kind passed to the
    // constructor.
    assert(index >= 0 && index < OwnEventCount());
    return *m_own[static_cast<size_t>(index)];
}

void ExuiControl::BindCommon(int index, ControlEvent::Handler handler, EventTarget* holder)
{
    Common(index).Bind(std::move(handler), holder);
}

void ExuiControl::BindOwn(int index, ControlEvent::Handler handler, EventTarget* holder)
{
    Own(index).Bind(std::move(handler), holder);
}

void ExuiControl::BindElement(ElementEvent::Handler handler, EventTarget* holder)
{
    m_element.Bind(std::move(handler), holder);
}

void ExuiControl::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    // The lambda holds a copy of the value, since the caller's may be gone when it runs. The
    // queued call is virtual, so it enters through the kind's override again.
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    // Replaces the value of a known number, so each number has one entry. This needs no widget:
    // values set before Create are kept.
    for (auto& [number, stored] : m_stored) {
        if (number == attribute) {
            stored = value;
            return;
        }
    }
    m_stored.emplace_back(attribute, value);
}

ExuiValue ExuiControl::GetAttribute(int32_t attribute) const
{
    for (const auto& [number, stored] : m_stored) {
        if (number == attribute) {
            return stored;
        }
    }
    // A number that was not set reads as a default-constructed value.
    return ExuiValue();
}

void ExuiControl::Configure(const ExuiLayoutEntry&) {}

void ExuiControl::ApplyLayout(const ExuiLayoutEntry& entry)
{
    QWidget* w = Widget();
    if (!w) {
        return;
    }
    // A child takes its place and size from the layout, a top-level window its size alone.
    // Negative sizes become 0 for a child, and a window gets at least 1 by 1.
    if (!w->isWindow()) {
        w->setGeometry(entry.left, entry.top, std::max(0, entry.width), std::max(0, entry.height));
    } else {
        w->resize(std::max(1, entry.width), std::max(1, entry.height));
    }
    // A size of 0 or less leaves the font as it is, even when the entry names a face.
    if (entry.fontSize > 0) {
        w->setFont(ExuiFont::Make(entry.fontFace.IsEmpty() ? Text("微软雅黑") : entry.fontFace, entry.fontSize));
    }
    if (entry.background) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, ExuiFont::ColorFromArgb(*entry.background));
        w->setPalette(palette);
        // A child widget does not paint its Window colour by itself; without this the colour would
        // be set but not seen.
        w->setAutoFillBackground(true);
    }
    if (entry.color) {
        QPalette palette = w->palette();
        // Three roles, because labels, edit boxes and buttons draw their text from different ones.
        // No colour group is named, so the colour also takes the place of the disabled grey set in
        // Create.
        palette.setColor(QPalette::WindowText, ExuiFont::ColorFromArgb(*entry.color));
        palette.setColor(QPalette::Text, ExuiFont::ColorFromArgb(*entry.color));
        palette.setColor(QPalette::ButtonText, ExuiFont::ColorFromArgb(*entry.color));
        w->setPalette(palette);
    }
    w->setEnabled(!entry.disabled);
    m_startsHidden = !entry.visible;
    // A window is not shown here. A child hidden here stays hidden when its parent is shown, until
    // SetVisual shows it.
    if (!w->isWindow()) {
        w->setVisible(entry.visible);
    }
}

void ExuiControl::SetVisual(bool visible)
{
    if (deferToUi([=, this] { SetVisual(visible); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        w->setVisible(visible);
        // Raised so that a panel shown late is not covered by siblings created after it; onRaised
        // comes last, so a kind can restack on the final order.
        if (visible && !w->isWindow()) {
            w->raise();
            onRaised();
        }
    }
}

bool ExuiControl::GetVisual() const
{
    // The control's own flag, as the kit keeps it: a shown control on a hidden page still reads 1.
    const QWidget* w = Widget();
    return w && !w->isHidden();
}

void ExuiControl::SetDisabled(bool disabled)
{
    if (deferToUi([=, this] { SetDisabled(disabled); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        // Qt hands the focus of a control it disables to the next one in the chain, so that a key meant for this
        // one (Enter pressed again on a button whose request is on its way) would press its neighbour, a 取消. The
        // panel that holds it keeps the focus instead.
        QWidget* keeper = disabled && w->window()->focusWidget() == w ? w->parentWidget() : nullptr;
        w->setEnabled(!disabled);
        if (keeper != nullptr) {
            keeper->setFocus(Qt::OtherFocusReason);
        }
    }
}

void ExuiControl::SetTextColor(uint32_t argb)
{
    if (deferToUi([=, this] { SetTextColor(argb); })) {
        return;
    }
    QWidget* w = Widget();
    if (!w) {
        return;
    }
    // The value 0 stands for the default, taken from the application's palette for this widget's
    // class; opaque black is 0xFF000000 and so stays distinct from it.
    const QColor colour = argb != 0 ? ExuiFont::ColorFromArgb(argb) : QApplication::palette(w).color(QPalette::Text);
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    w->setPalette(palette);
}

bool ExuiControl::GetDisabled() const
{
    const QWidget* w = Widget();
    return w && !w->isEnabled();
}

void ExuiControl::SetRect(int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (deferToUi([=, this] { SetRect(left, top, width, height); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        // A new size comes back to the handlers as kResized through the Bridge; for a hidden
        // widget Qt holds that event until it is shown.
        w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    }
}

void ExuiControl::SetLeft(int32_t left)
{
    if (deferToUi([=, this] { SetLeft(left); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        w->move(left, w->y());
    }
}

void ExuiControl::SetTop(int32_t top)
{
    if (deferToUi([=, this] { SetTop(top); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        w->move(w->x(), top);
    }
}

void ExuiControl::SetWidth(int32_t width)
{
    if (deferToUi([=, this] { SetWidth(width); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        w->resize(std::max(0, width), w->height());
    }
}

void ExuiControl::SetHeight(int32_t height)
{
    if (deferToUi([=, this] { SetHeight(height); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        w->resize(w->width(), std::max(0, height));
    }
}

int32_t ExuiControl::GetLeft() const
{
    const QWidget* w = Widget();
    return w ? w->x() : 0;
}

int32_t ExuiControl::GetTop() const
{
    const QWidget* w = Widget();
    return w ? w->y() : 0;
}

int32_t ExuiControl::GetWidth() const
{
    const QWidget* w = Widget();
    return w ? w->width() : 0;
}

int32_t ExuiControl::GetHeight() const
{
    const QWidget* w = Widget();
    return w ? w->height() : 0;
}

int32_t ExuiControl::GetWindowLeft() const
{
    const QWidget* w = Widget();
    // Adds up the offsets of all parents below the window: a control at 30 in a panel at 100 reads
    // 130. A window itself reads 0.
    return w ? w->mapTo(w->window(), QPoint(0, 0)).x() : 0;
}

int32_t ExuiControl::GetWindowTop() const
{
    const QWidget* w = Widget();
    return w ? w->mapTo(w->window(), QPoint(0, 0)).y() : 0;
}

void ExuiControl::SetTransparency(int32_t alpha)
{
    if (deferToUi([=, this] { SetTransparency(alpha); })) {
        return;
    }
    QWidget* w = Widget();
    if (!w) {
        return;
    }
    // Kept as the clamped integer, so GetTransparency returns exactly what was set: 300 reads back
    // as 255, and 128 gives an opacity of about 0.5.
    m_transparency = std::clamp(alpha, 0, 255);
    // Qt's window opacity works on top-level windows alone, so a child gets an opacity effect
    // instead.
    if (w->isWindow()) {
        w->setWindowOpacity(m_transparency / 255.0);
        return;
    }
    if (m_transparency == 255) {
        // Removing the effect deletes it and spares a fully opaque control the detour of being
        // drawn through it.
        w->setGraphicsEffect(nullptr);
        return;
    }
    // An existing opacity effect is reused, so repeated calls in a fade do not build a new one
    // each time.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(m_transparency / 255.0);
}

int32_t ExuiControl::GetTransparency() const
{
    return IsCreated() ? m_transparency : 0;
}

void ExuiControl::SetFocus()
{
    if (deferToUi([this] { SetFocus(); })) {
        return;
    }
    if (QWidget* w = Widget()) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

void ExuiControl::Click()
{
    if (deferToUi([this] { Click(); })) {
        return;
    }
    QWidget* w = Widget();
    if (w == nullptr) {
        return;
    }
    // A button raises its click from its own signal, as the mouse and the keyboard press it.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // The kind turns the button's signal into kClick, so raising it here too would run the
        // action twice. Qt ignores click() on a disabled button.
        button->click();
        return;
    }
    raiseCommon(ExuiCommonEvent::kClick, w->width() / 2, w->height() / 2);
}

intptr_t ExuiControl::SendMessage(uint32_t message, intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    if (deferToUi([=, this] { SendMessage(message, a, b, c, d); })) {
        // The caller does not wait: the message runs later on the UI thread and its result is
        // lost, so a real answer needs a call from that thread.
        return 0;
    }
    return IsCreated() ? onMessage(message, a, b, c, d) : 0;
}

void ExuiControl::Destroy()
{
    if (deferToUi([this] { Destroy(); })) {
        return;
    }
    QWidget* w = Widget();
    if (!w) {
        return;
    }
    // Later, because the call may come from one of the widget's own event handlers.
    if (w->isWindow()) {
        KeyHold::CloseWindow(*w);
    } else {
        w->hide();
    }
    // Until the event loop carries out the deletion, IsCreated() stays true; then the weak pointer
    // turns null and later operations do nothing.
    w->deleteLater();
}

void ExuiControl::LockUpdate()
{
    if (deferToUi([this] { LockUpdate(); })) {
        return;
    }
    // Locks nest: after two locks the first unlock leaves redraw suspended and the second resumes
    // it. onUpdateLockChanged runs on the steps from 0 to 1 and from 1 to 0.
    if (++m_lockCount == 1) {
        onUpdateLockChanged(true);
    }
}

void ExuiControl::UnlockUpdate()
{
    if (deferToUi([this] { UnlockUpdate(); })) {
        return;
    }
    if (m_lockCount == 0) {
        return;
    }
    if (--m_lockCount == 0) {
        onUpdateLockChanged(false);
    }
}

void ExuiControl::onUpdateLockChanged(bool locked)
{
    if (QWidget* w = Widget()) {
        w->setUpdatesEnabled(!locked);
        if (!locked) {
            w->update();
        }
    }
}

intptr_t ExuiControl::onMessage(uint32_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return 0;
}

QObject* ExuiControl::context() const
{
    return m_bridge.get();
}

void ExuiControl::watchWidget(QWidget* inner)
{
    // The inner widget's input is raised as this control's own events. Call it on the UI thread,
    // where the Bridge lives.
    inner->installEventFilter(m_bridge.get());
}

bool ExuiControl::onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no UI thread to carry a call to, so the calling
    // thread counts as it.
    return !app || QThread::currentThread() == app->thread();
}

bool ExuiControl::deferToUi(std::function<void()> call) const
{
    if (onUiThread()) {
        return false;
    }
    // The queued lambda calls the same method again, which then finds itself on the UI thread and
    // goes on. Calls queued from one thread keep their order, and those still waiting when the
    // Bridge is destroyed are dropped.
    QMetaObject::invokeMethod(m_bridge.get(), std::move(call), Qt::QueuedConnection);
    return true;
}

void ExuiControl::raiseCommon(int index, int32_t a, int32_t b, int32_t c, int32_t d)
{
    Common(index).Deliver(this, this, index, a, b, c, d);
}

void ExuiControl::raiseOwn(int index, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Own numbers follow the twenty common ones: own slot 2 reaches its handler as event 22.
    Own(index).Deliver(this, this, ExuiCommonEvent::kCount + index, a, b, c, d);
}

void ExuiControl::raiseElement(const std::array<int32_t, 8>& v)
{
    m_element.Deliver(this, this, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

QString ExuiControl::toQString(const Text& text)
{
    // The length is passed along, so a zero unit inside the text does not cut it short.
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

Text ExuiControl::fromQString(const QString& text)
{
    return Text(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}
