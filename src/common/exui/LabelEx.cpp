/*
 * Shows a line of text by keeping a QLabel behind the control interface. The label starts
 * left-aligned, takes its alignment, wrapping and first text from the layout entry, and afterwards
 * changes through numbered attributes. Numbers not handled here go on to ExuiControl.
 */
#include "common/exui/LabelEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"

#include <QLabel>

LabelEx::LabelEx()
    : ExuiControl(ControlType::LabelEx, 1)
{}

QWidget* LabelEx::createWidget(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without this Qt guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void LabelEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    auto* label = static_cast<QLabel*>(Widget());
    const Text align = entry.Option("align");
    if (align == Text("center")) {
        label->setAlignment(Qt::AlignCenter);
    } else if (align == Text("right")) {
        // Any other value leaves the alignment as it stands, which is the left one from
        // createWidget on a first layout.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    label->setWordWrap(entry.Option("wrap") == Text("1"));
    // A line that only tells (a notice at the page's foot) takes no click: what lies under its box gets it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, entry.Option("passive") == Text("1"));
    label->setText(toQString(entry.text));
}

void LabelEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    // The lambda copies the number and the value, so a deferred call does not depend on the
    // caller's references.
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* label = static_cast<QLabel*>(Widget());
    if (!label) {
        return;
    }
    switch (attribute) {
    case kText:
        label->setText(toQString(value.ToText()));
        break;
    case kTextColor: {
        QPalette palette = label->palette();
        // Only the text role changes in the copied palette; the other colours are put back as they
        // were.
        palette.setColor(QPalette::WindowText, ExuiFont::ColorFromArgb(value.ToInt()));
        label->setPalette(palette);
        break;
    }
    case kFont:
        label->setFont(ExuiFont::FromValue(value));
        break;
    default:
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue LabelEx::GetAttribute(int32_t attribute) const
{
    const auto* label = static_cast<const QLabel*>(Widget());
    if (!label) {
        return ExuiValue();
    }
    switch (attribute) {
    case kText:
        return fromQString(label->text());
    case kTextColor:
        return ExuiFont::ArgbFromColor(label->palette().color(QPalette::WindowText));
    // This includes kFont, which can be set above but has no case of its own here.
    default:
        return ExuiControl::GetAttribute(attribute);
    }
}

void SetAttribute_LabelEx(LabelEx& label, int32_t attribute, const ExuiValue& value)
{
    label.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_LabelEx(const LabelEx& label, int32_t attribute)
{
    return label.GetAttribute(attribute);
}
