#include "common/exui/ButtonEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"
#include "common/exui/WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Enter on a focused button presses it, as Space does; a window's default button is no part of the kit.
class EnterPressedButton : public QPushButton
{
public:
    explicit EnterPressedButton(QWidget* parent)
        : QPushButton(parent)
    {
        setAutoDefault(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (WindowKeys::IsPlainEnter(*event)) {
            event->accept();
            // A held key presses once.
            if (!event->isAutoRepeat()) {
                click();
            }
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    // The second click of a double click presses nothing: a double click is one press, the first click's.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

ButtonEx::ButtonEx()
    : ExuiControl(ControlType::ButtonEx, 1)
{}

QWidget* ButtonEx::createWidget(QWidget* parent)
{
    return new EnterPressedButton(parent);
}

void ButtonEx::onCreated()
{
    auto* button = static_cast<QPushButton*>(Widget());
    QObject::connect(button, &QPushButton::clicked, context(), [this] { raiseCommon(ExuiCommonEvent::kClick); });
}

std::chrono::milliseconds ButtonEx::DoubleClickInterval()
{
    return std::chrono::milliseconds(QApplication::doubleClickInterval());
}

void ButtonEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    setCaption(entry.text);
}

void ButtonEx::setCaption(const Text& caption)
{
    m_caption = caption;
    // A caption is plain text: an "&" is shown, never taken as a mnemonic.
    QString shown = toQString(caption);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    static_cast<QPushButton*>(Widget())->setText(shown);
}

void ButtonEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    if (attribute == kCaption) {
        setCaption(value.ToText());
    } else if (attribute == kFont) {
        Widget()->setFont(ExuiFont::FromValue(value));
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue ButtonEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    return attribute == kCaption ? ExuiValue(m_caption) : ExuiControl::GetAttribute(attribute);
}

void SetAttribute_ButtonEx(ButtonEx& button, int32_t attribute, const ExuiValue& value)
{
    button.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_ButtonEx(const ButtonEx& button, int32_t attribute)
{
    return button.GetAttribute(attribute);
}
