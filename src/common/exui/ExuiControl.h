#pragma once

#include "common/exui/ControlType.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiValue.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
struct ExuiLayoutEntry;

// The wrapper of one kit control: its kernel handle (the QWidget the layout created for it), its kind, the
// twenty common event slots and its kind's own slots, and the operations every control has.
//
// How a kind plugs in:
//  1. Derive `FooEx : public ExuiControl`, passing ControlType::FooEx and the number of own event slots to the
//     base constructor.
//  2. Override createWidget() to build the Qt widget (parented to the given parent); override onCreated() to
//     connect the widget's signals (always with context() as the context object) and raise the own events
//     through raiseOwn(). Common events (click, keys, focus, wheel ...) come from the base's event filter;
//     call watchWidget() for inner widgets that receive input themselves (a combo box's line edit). A kind
//     that raises its click from a signal overrides raisesClickItself().
//  3. Override SetAttribute()/GetAttribute() for the kind's numbered attributes and pass the other numbers to
//     the base, which keeps them.
//  4. Override Configure()/ApplyLayout() to take the kind's settings from its layout entry.
//  5. Add the kind's own operations as members and as the kit's free functions (`InsertText_EditBoxEx` ...).
//     Every operation that changes the widget starts with `if (deferToUi([=, this] { ... })) return;` so that a
//     call from another thread is carried to the UI thread.
//  6. Add the kind to ExuiFactory so that a layout can create it.
// Operations on a control whose widget does not exist (not yet created, or destroyed) do nothing and read 0.
class ExuiControl
{
public:
    ExuiControl(ControlType type, int ownEventCount);
    virtual ~ExuiControl();
    ExuiControl(const ExuiControl&) = delete;
    ExuiControl& operator=(const ExuiControl&) = delete;

    ControlType Type() const { return m_type; }
    const Text& LayoutName() const { return m_layoutName; }
    // The kernel handle: null until the layout creates the control and again once it is destroyed.
    QWidget* Widget() const { return m_widget.data(); }
    bool IsCreated() const { return !m_widget.isNull(); }
    // Where the control stands in the order the layouts created controls (later is higher), and whether its
    // layout entry starts it hidden (a pop-up panel waits hidden until the code shows it).
    uint64_t CreationOrder() const { return m_creationOrder; }
    bool StartsHidden() const { return m_startsHidden; }

    // Creates the widget under `parent` with `layoutName` as its objectName. The layout loader calls it; it
    // must run on the UI thread. Returns the widget.
    QWidget* Create(QWidget* parent, const Text& layoutName);
    // Settings of the layout: Configure runs before the widget is created (settings that choose the widget),
    // ApplyLayout after it (rectangle, font, colours, static texts and items, visibility). A kind that adds
    // its own calls the base first.
    virtual void Configure(const ExuiLayoutEntry& entry);
    virtual void ApplyLayout(const ExuiLayoutEntry& entry);
    // The widget that holds child controls placed on page `page` (a tab panel's page, a scroll box's body).
    virtual QWidget* ChildHost(int page) const;
    // The control wrapping `widget`, or null.
    static ExuiControl* FromWidget(const QWidget* widget);

    // Event slots.
    ControlEvent& Common(int index);
    ElementEvent& Element() { return m_element; }
    ControlEvent& Own(int index);
    int OwnEventCount() const { return static_cast<int>(m_own.size()); }
    void BindCommon(int index, ControlEvent::Handler handler, EventTarget* holder);
    void BindOwn(int index, ControlEvent::Handler handler, EventTarget* holder);
    void BindElement(ElementEvent::Handler handler, EventTarget* holder);

    // Numbered attributes of the kind (see each kind). Numbers the kind does not use are kept as given and
    // read back unchanged (display styles the code sets and nothing reads).
    virtual void SetAttribute(int32_t attribute, const ExuiValue& value);
    virtual ExuiValue GetAttribute(int32_t attribute) const;

    // Operations of every control; pixels relative to the parent.
    void SetVisual(bool visible);
    bool GetVisual() const;
    void SetDisabled(bool disabled);
    bool GetDisabled() const;
    // The colour of the control's text (ARGB); 0 gives back the window's own text colour.
    void SetTextColor(uint32_t argb);
    void SetRect(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetLeft(int32_t left);
    void SetTop(int32_t top);
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    int32_t GetLeft() const;
    int32_t GetTop() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Position within the top-level window.
    int32_t GetWindowLeft() const;
    int32_t GetWindowTop() const;
    // 0 transparent to 255 opaque.
    void SetTransparency(int32_t alpha);
    int32_t GetTransparency() const;
    void SetFocus();
    // Raises the click a person's click at the control's centre raises, so that the control's own action runs.
    void Click();
    intptr_t SendMessage(uint32_t message, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    void Destroy();
    // Redraw suspended while the count is above 0; an unlock at 0 stays at 0.
    void LockUpdate();
    void UnlockUpdate();
    int32_t LockCount() const { return m_lockCount; }

protected:
    virtual QWidget* createWidget(QWidget* parent) = 0;
    virtual void onCreated() {}
    virtual void onUpdateLockChanged(bool locked);
    // Showing a control raises it above its siblings; a kind that has to keep others above it restacks here.
    virtual void onRaised() {}
    virtual intptr_t onMessage(uint32_t message, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    virtual bool raisesClickItself() const { return false; }
    // Kinds whose press opens a pop-up (the release goes to the pop-up) raise the click on the press.
    virtual bool clicksOnPress() const { return false; }

    // The context object of every connection and queued call: it lives on the UI thread and goes with the
    // wrapper, so a late signal or call is dropped.
    QObject* context() const;
    void watchWidget(QWidget* inner);
    // Runs `call` later on the UI thread and returns true when called from another thread; returns false on
    // the UI thread (the caller goes on).
    bool deferToUi(std::function<void()> call) const;
    static bool onUiThread();

    void raiseCommon(int index, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
    void raiseOwn(int index, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
    void raiseElement(const std::array<int32_t, 8>& values);

    // Text from and to Qt, at the kit's boundary.
    static QString toQString(const Text& text);
    static Text fromQString(const QString& text);

private:
    class Bridge;
    friend class Bridge;

    ControlType m_type;
    Text m_layoutName;
    QPointer<QWidget> m_widget;
    std::unique_ptr<Bridge> m_bridge;
    std::array<ControlEvent, ExuiCommonEvent::kCount> m_common;
    ElementEvent m_element;
    std::vector<std::unique_ptr<ControlEvent>> m_own;
    int32_t m_lockCount = 0;
    uint64_t m_creationOrder = 0;
    bool m_startsHidden = false;
    int32_t m_transparency = 255;
    std::vector<std::pair<int32_t, ExuiValue>> m_stored;
};
