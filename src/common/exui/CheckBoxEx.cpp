#include "common/exui/CheckBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QCheckBox>

CheckBoxEx::CheckBoxEx()
    : ExuiControl(ControlType::CheckBoxEx, 2)
{}

QWidget* CheckBoxEx::createWidget(QWidget* parent)
{
    return new QCheckBox(parent);
}

void CheckBoxEx::onCreated()
{
    auto* box = static_cast<QCheckBox*>(Widget());
    QObject::connect(box, &QCheckBox::clicked, context(), [this](bool checked) {
        raiseOwn(kCheckChanged, checked ? 1 : 0);
        raiseCommon(ExuiCommonEvent::kClick);
    });
}

void CheckBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    auto* box = static_cast<QCheckBox*>(Widget());
    QString caption = toQString(entry.text);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    box->setText(caption);
    box->setChecked(entry.OptionInt("checked", 0) != 0);
}

void CheckBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* box = static_cast<QCheckBox*>(Widget());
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

ExuiValue CheckBoxEx::GetAttribute(int32_t attribute) const
{
    const auto* box = static_cast<const QCheckBox*>(Widget());
    if (!box) {
        return ExuiValue();
    }
    if (attribute == kState || attribute == kStateRead) {
        return ExuiValue(box->isChecked() ? 1 : 0);
    }
    if (attribute == kCaption) {
        return fromQString(box->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    return ExuiControl::GetAttribute(attribute);
}

void SetAttribute_CheckBoxEx(CheckBoxEx& box, int32_t attribute, const ExuiValue& value)
{
    box.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_CheckBoxEx(const CheckBoxEx& box, int32_t attribute)
{
    return box.GetAttribute(attribute);
}
