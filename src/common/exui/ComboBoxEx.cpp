#include "common/exui/ComboBoxEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QWheelEvent>

namespace {

// A combo takes the wheel only while its list is open or it has the keyboard focus; otherwise the turn goes on to
// what holds it (the form around it scrolls), and the wheel never gives it the focus.
class WheelFollowingCombo : public QComboBox
{
public:
    explicit WheelFollowingCombo(QWidget* parent)
        : QComboBox(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const bool focused = hasFocus() || (lineEdit() != nullptr && lineEdit()->hasFocus());
        if (!focused && !view()->isVisible()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

} // namespace

ComboBoxEx::ComboBoxEx()
    : ExuiControl(ControlType::ComboBoxEx, 3)
{}

QWidget* ComboBoxEx::createWidget(QWidget* parent)
{
    auto* combo = new WheelFollowingCombo(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The box takes what is typed as typed: its list is a choice by the mouse or the arrow keys, and never fills
    // in the rest of a typed start ("9" is not "9.8").
    combo->setCompleter(nullptr);
    return combo;
}

void ComboBoxEx::onCreated()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    watchWidget(combo->lineEdit());
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, context(), [this] {
        m_typedLine.Report([this] { raiseOwn(kTextChanged); });
    });
    m_typedLine.Follow(combo->lineEdit(), context(), combo);
    // A choice from the list changes the text as typing does, so whoever follows the text hears it the same way.
    QObject::connect(combo, &QComboBox::activated, context(), [this](int index) {
        raiseOwn(kTextChanged);
        raiseOwn(kItemChosen, index);
    });
}

void ComboBoxEx::RefuseEdit()
{
    m_typedLine.Refuse();
}

void ComboBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    auto* combo = static_cast<QComboBox*>(Widget());
    for (const Text& item : entry.items) {
        combo->addItem(toQString(item));
    }
    combo->setCurrentIndex(static_cast<int>(entry.OptionInt("index", -1)));
    if (!entry.text.IsEmpty()) {
        combo->setEditText(toQString(entry.text));
    }
    combo->lineEdit()->setReadOnly(entry.Option("readonly") == Text("1"));
}

void ComboBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* combo = static_cast<QComboBox*>(Widget());
    if (!combo) {
        return;
    }
    switch (attribute) {
    case kText:
        combo->setEditText(toQString(value.ToText()));
        break;
    case kChosenIndex: {
        const int64_t index = value.ToInt();
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? static_cast<int>(index) : -1);
        break;
    }
    case kFont:
        combo->setFont(ExuiFont::FromValue(value));
        break;
    default:
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue ComboBoxEx::GetAttribute(int32_t attribute) const
{
    const auto* combo = static_cast<const QComboBox*>(Widget());
    if (!combo) {
        return ExuiValue();
    }
    if (attribute == kText) {
        return fromQString(combo->currentText());
    }
    if (attribute == kChosenIndex) {
        return ExuiValue(static_cast<int32_t>(combo->currentIndex()));
    }
    return ExuiControl::GetAttribute(attribute);
}

void ComboBoxEx::DeleteItems(int32_t index, int32_t count)
{
    if (deferToUi([=, this] { DeleteItems(index, count); })) {
        return;
    }
    auto* combo = static_cast<QComboBox*>(Widget());
    if (!combo) {
        return;
    }
    if (index < 0) {
        combo->clear();
        return;
    }
    for (int32_t i = 0; i < count && index < combo->count(); ++i) {
        combo->removeItem(index);
    }
}

int32_t ComboBoxEx::InsertItem(int32_t index, const Text& title)
{
    if (deferToUi([=, this] { InsertItem(index, title); })) {
        return -1;
    }
    auto* combo = static_cast<QComboBox*>(Widget());
    if (!combo) {
        return -1;
    }
    const QString text = combo->currentText();
    const int at = index < 0 || index > combo->count() ? combo->count() : index;
    combo->insertItem(at, toQString(title));
    // Filling the list leaves the typed text as it was.
    combo->setEditText(text);
    return at;
}

int32_t ComboBoxEx::ItemCount() const
{
    const auto* combo = static_cast<const QComboBox*>(Widget());
    return combo ? combo->count() : 0;
}

Text ComboBoxEx::ItemText(int32_t index) const
{
    const auto* combo = static_cast<const QComboBox*>(Widget());
    return combo ? fromQString(combo->itemText(index)) : Text();
}

void SetAttribute_ComboBoxEx(ComboBoxEx& combo, int32_t attribute, const ExuiValue& value)
{
    combo.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_ComboBoxEx(const ComboBoxEx& combo, int32_t attribute)
{
    return combo.GetAttribute(attribute);
}

void DeleteItem_DownListEx_ComboBoxEx(ComboBoxEx& combo, int32_t index, int32_t count)
{
    combo.DeleteItems(index, count);
}

int32_t InsertItem_DownListEx_ComboBoxEx(ComboBoxEx& combo, int32_t index, const ExuiValue& title)
{
    return combo.InsertItem(index, title.ToText());
}
