/*
 * Builds a row or column of checkable text buttons of which a click chooses one. m_buttons and the
 * layout hold the items in the same order, and an item's index is its place in that list. Signals
 * and hover reports carry the item itself and look its index up when they arrive, since inserting
 * and deleting shift the indices. Clicks go through ChooseButton, which unchecks the other items
 * and raises the event. The free functions at the end forward to the methods.
 */
#include "common/exui/ToolBarEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QToolButton>

#include <algorithm>
#include <functional>

// An item button that reports the pointer resting on it and leaving it.
class ToolBarEx::Item : public QToolButton
{
public:
    Item(QWidget* parent, std::function<void(Item*, bool)> hover)
        : QToolButton(parent)
        , m_hover(std::move(hover))
    {}

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // The base class goes first, so the button has updated its own hover state before the
        // owner hears of it.
        QToolButton::enterEvent(event);
        m_hover(this, true);
    }
    void leaveEvent(QEvent* event) override
    {
        QToolButton::leaveEvent(event);
        m_hover(this, false);
    }

private:
    std::function<void(Item*, bool)> m_hover;
};

ToolBarEx::ToolBarEx()
    : ExuiControl(ControlType::ToolBarEx, 10)
{}

QWidget* ToolBarEx::createWidget(QWidget* parent)
{
    // A window built again gets new buttons; the old ones went with the old widget.
    m_buttons.clear();
    auto* bar = new QWidget(parent);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, bar);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch stays last and keeps the items packed at the start of the bar. Items are
    // inserted before it, so an index in m_buttons is also the index in the layout.
    m_layout->addStretch(1);
    return bar;
}

void ToolBarEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    // Set before the items are added, because InsertButton reads the direction to decide which
    // dimension to fix.
    if (entry.Option("vertical") == Text("1")) {
        m_layout->setDirection(QBoxLayout::TopToBottom);
    }
    const auto width = static_cast<int32_t>(entry.OptionInt("itemWidth", 0));
    const uint32_t color = entry.color.value_or(0xFF606060u);
    for (const Text& caption : entry.items) {
        InsertButton(-1, caption, color, width);
    }
}

// Returns the index the item got, or -1 without a widget. A call handed to deferToUi also returns
// -1, as its index is not known yet.
int32_t ToolBarEx::InsertButton(int32_t index, const Text& caption, uint32_t argb, int32_t width)
{
    if (deferToUi([=, this] { InsertButton(index, caption, argb, width); })) {
        return -1;
    }
    if (!Widget()) {
        return -1;
    }
    const auto count = static_cast<int32_t>(m_buttons.size());
    // A negative index or one past the end appends: with 3 items, -1 and 7 both give 3, while 1
    // stays 1.
    const int32_t at = index < 0 || index > count ? count : index;
    auto* item = new Item(Widget(), [this](Item* self, bool entered) {
        const int32_t i = indexOf(self);
        // An item already taken off the bar is no longer found, so its late leave event is
        // dropped.
        if (i >= 0) {
            raiseOwn(entered ? kPointerRests : kPointerLeaves, i);
        }
    });
    // Qt flips a checkable button before it emits clicked, so a click on the chosen item unchecks
    // it for a moment; ChooseButton then checks it again.
    item->setCheckable(true);
    item->setAutoRaise(true);
    // A bar item never takes the keyboard focus: the window gives its focus back to the first taker when a
    // dialog closes, and a bar item holding it would look chosen beside the chosen one.
    item->setFocusPolicy(Qt::NoFocus);
    item->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QString shown = toQString(caption);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    item->setText(shown);
    // The caption is kept unescaped for GetButtonCaption, as the shown text has its ampersands
    // doubled.
    item->setProperty("exuiCaption", toQString(caption));
    item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (width > 0) {
        // The width is the item's size along the bar, so in a vertical bar it fixes the height; 0
        // or less leaves the size to the layout.
        if (m_layout->direction() == QBoxLayout::TopToBottom) {
            item->setFixedHeight(width);
        } else {
            item->setFixedWidth(width);
        }
    }
    // SetAttribute gives a new font only to the items present at that time, so a later item takes
    // the bar's current one here.
    item->setFont(Widget()->font());
    m_buttons.insert(m_buttons.begin() + at, item);
    m_layout->insertWidget(at, item);
    // Must follow the insertion into m_buttons, where the item is looked up by index.
    SetButtonFontColor(at, argb);
    QObject::connect(item, &QToolButton::clicked, context(), [this, item] {
        const int32_t i = indexOf(item);
        if (i >= 0) {
            ChooseButton(i);
        }
    });
    return at;
}

// Serves clicks and callers alike, and raises the event even when the item was chosen already.
// SetButtonSelected, by contrast, changes one item, leaves the others checked and raises nothing.
void ToolBarEx::ChooseButton(int32_t index)
{
    if (index < 0 || index >= GetButtonCount()) {
        return;
    }
    for (int32_t i = 0; i < GetButtonCount(); ++i) {
        SetButtonSelected(i, i == index);
    }
    raiseOwn(kButtonSelected, index);
}

// Gives null for an index out of range, which lets the accessors below skip their own range
// checks.
QToolButton* ToolBarEx::button(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_buttons.size()) ? m_buttons[static_cast<size_t>(index)]
                                                                        : nullptr;
}

int32_t ToolBarEx::indexOf(const QToolButton* target) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] == target) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t ToolBarEx::GetButtonCount() const
{
    // The list is emptied only when a widget is built again, so the widget is asked for first.
    return Widget() ? static_cast<int32_t>(m_buttons.size()) : 0;
}

void ToolBarEx::DeleteButton(int32_t index)
{
    if (deferToUi([=, this] { DeleteButton(index); })) {
        return;
    }
    const auto count = static_cast<int32_t>(m_buttons.size());
    const int32_t first = index < 0 ? 0 : index;
    // A negative index removes all items. With 5 items, index 2 gives the range 2 to 3, one item;
    // index 9 gives 9 to 5, and the loop does not run.
    const int32_t last = index < 0 ? count : std::min(index + 1, count);
    // From the back, so that erasing does not shift the items still to be removed.
    for (int32_t i = last - 1; i >= first; --i) {
        QToolButton* item = m_buttons[static_cast<size_t>(i)];
        m_buttons.erase(m_buttons.begin() + i);
        m_layout->removeWidget(item);
        // Later: the item may be the one whose click is being handled.
        item->hide();
        item->deleteLater();
    }
}

void ToolBarEx::SetButtonSelected(int32_t index, bool selected)
{
    if (deferToUi([=, this] { SetButtonSelected(index, selected); })) {
        return;
    }
    if (QToolButton* item = button(index)) {
        item->setChecked(selected);
    }
}

bool ToolBarEx::GetButtonSelected(int32_t index) const
{
    const QToolButton* item = button(index);
    return item && item->isChecked();
}

void ToolBarEx::SetButtonFontColor(int32_t index, uint32_t argb)
{
    if (deferToUi([=, this] { SetButtonFontColor(index, argb); })) {
        return;
    }
    if (QToolButton* item = button(index)) {
        // The item's own palette is copied and changed, so its other colours stay as they are.
        QPalette palette = item->palette();
        palette.setColor(QPalette::ButtonText, ExuiFont::ColorFromArgb(argb));
        palette.setColor(QPalette::WindowText, ExuiFont::ColorFromArgb(argb));
        item->setPalette(palette);
    }
}

uint32_t ToolBarEx::GetButtonFontColor(int32_t index) const
{
    const QToolButton* item = button(index);
    // Reads the role SetButtonFontColor writes; 0 when there is no such item.
    return item ? ExuiFont::ArgbFromColor(item->palette().color(QPalette::ButtonText)) : 0;
}

Text ToolBarEx::GetButtonCaption(int32_t index) const
{
    const QToolButton* item = button(index);
    return item ? fromQString(item->property("exuiCaption").toString()) : Text();
}

void ToolBarEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    if (attribute == kFont) {
        const QFont font = ExuiFont::FromValue(value);
        Widget()->setFont(font);
        // Each item was given a font of its own when inserted, so setting the bar's font alone is
        // not relied on to reach them.
        for (QToolButton* item : m_buttons) {
            item->setFont(font);
        }
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

void SetAttribute_ToolBarEx(ToolBarEx& bar, int32_t attribute, const ExuiValue& value)
{
    bar.SetAttribute(attribute, value);
}

int32_t InsertButton_ToolBarEx(ToolBarEx& bar, int32_t index, const ExuiValue& caption, uint32_t argb, int32_t width)
{
    return bar.InsertButton(index, caption.ToText(), argb, width);
}

int32_t GetButtonCount_ToolBarEx(const ToolBarEx& bar)
{
    return bar.GetButtonCount();
}

void SetButtonSelected_ToolBarEx(ToolBarEx& bar, int32_t index, int32_t selected)
{
    bar.SetButtonSelected(index, selected != 0);
}

int32_t GetButtonSelected_ToolBarEx(const ToolBarEx& bar, int32_t index)
{
    return bar.GetButtonSelected(index) ? 1 : 0;
}

void SetButtonFontColor_ToolBarEx(ToolBarEx& bar, int32_t index, uint32_t argb)
{
    bar.SetButtonFontColor(index, argb);
}

void DeleteButton_ToolBarEx(ToolBarEx& bar, int32_t index)
{
    bar.DeleteButton(index);
}
