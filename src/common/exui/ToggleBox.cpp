/*
 * Drives whatever checkable button the derived class built, through its QAbstractButton interface;
 * the button itself holds the caption and the state. A user's click raises the own event and then
 * the common click, while changes made through ApplyLayout or SetAttribute raise neither.
 */
#include "common/exui/ToggleBox.h"

#include "common/exui/ExuiLayout.h"

#include <QAbstractButton>

namespace {

// The caption is shown as given: a '&' is no mnemonic.
QString shownCaption(QString caption)
{
    // "A & B" becomes "A && B", which Qt draws with a single ampersand.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

} // namespace

ToggleBox::ToggleBox(ControlType type)
    : ExuiControl(type, 2)
{}

void ToggleBox::onCreated()
{
    auto* box = static_cast<QAbstractButton*>(Widget());
    // Connected to clicked, not toggled, because Qt emits toggled for setChecked() as well.
    QObject::connect(box, &QAbstractButton::clicked, context(), [this](bool checked) {
        raiseOwn(kCheckChanged, checked ? 1 : 0);
        raiseCommon(ExuiCommonEvent::kClick);
    });
}

void ToggleBox::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    auto* box = static_cast<QAbstractButton*>(Widget());
    box->setText(shownCaption(toQString(entry.text)));
    box->setChecked(entry.OptionInt("checked", 0) != 0);
}

void ToggleBox::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* box = static_cast<QAbstractButton*>(Widget());
    if (!box) {
        return;
    }
    if (attribute == kState) {
        const bool on = value.ToInt() != 0;
        // Qt keeps the checked radio of a group checked when it alone is told to uncheck; the kit's radios uncheck,
        // leaving none of their group picked.
        if (!on && box->isChecked() && box->autoExclusive()) {
            // With exclusion off Qt lets the checked radio go; it is turned on again at once so
            // that the next pick still unchecks the others.
            box->setAutoExclusive(false);
            box->setChecked(false);
            box->setAutoExclusive(true);
        } else {
            box->setChecked(on);
        }
    } else if (attribute == kCaption) {
        box->setText(shownCaption(toQString(value.ToText())));
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue ToggleBox::GetAttribute(int32_t attribute) const
{
    const auto* box = static_cast<const QAbstractButton*>(Widget());
    if (!box) {
        return ExuiValue();
    }
    if (attribute == kState) {
        return ExuiValue(box->isChecked() ? 1 : 0);
    }
    if (attribute == kCaption) {
        // Undoes the doubling of shownCaption on a copy, so the caption reads back as it was set.
        return fromQString(box->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    return ExuiControl::GetAttribute(attribute);
}
