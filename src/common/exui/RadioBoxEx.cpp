#include "common/exui/RadioBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QRadioButton>

RadioBoxEx::RadioBoxEx()
    : ExuiControl(ControlType::RadioBoxEx, 2)
{}

QWidget* RadioBoxEx::createWidget(QWidget* parent)
{
    return new QRadioButton(parent);
}

void RadioBoxEx::onCreated()
{
    auto* box = static_cast<QRadioButton*>(Widget());
    QObject::connect(box, &QRadioButton::clicked, context(), [this](bool checked) {
        raiseOwn(kCheckChanged, checked ? 1 : 0);
        raiseCommon(ExuiCommonEvent::kClick);
    });
}

void RadioBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    auto* box = static_cast<QRadioButton*>(Widget());
    QString caption = toQString(entry.text);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    box->setText(caption);
    box->setChecked(entry.OptionInt("checked", 0) != 0);
}

void RadioBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* box = static_cast<QRadioButton*>(Widget());
    if (!box) {
        return;
    }
    if (attribute == kState) {
        box->setChecked(value.ToInt() != 0);
    } else if (attribute == kCaption) {
        QString caption = toQString(value.ToText());
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        box->setText(caption);
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue RadioBoxEx::GetAttribute(int32_t attribute) const
{
    const auto* box = static_cast<const QRadioButton*>(Widget());
    if (!box) {
        return ExuiValue();
    }
    if (attribute == kState) {
        return ExuiValue(box->isChecked() ? 1 : 0);
    }
    if (attribute == kCaption) {
        return fromQString(box->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    return ExuiControl::GetAttribute(attribute);
}

void SetAttribute_RadioBoxEx(RadioBoxEx& box, int32_t attribute, const ExuiValue& value)
{
    box.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_RadioBoxEx(const RadioBoxEx& box, int32_t attribute)
{
    return box.GetAttribute(attribute);
}
