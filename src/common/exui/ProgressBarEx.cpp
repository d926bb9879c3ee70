/*
 * Shows progress through a QProgressBar that holds all the state: the attribute methods read and
 * write its value and maximum directly, and pass other attributes on to ExuiControl. Writes go
 * through deferToUi first, and do nothing while there is no widget.
 */
#include "common/exui/ProgressBarEx.h"

#include <QProgressBar>

ProgressBarEx::ProgressBarEx()
    : ExuiControl(ControlType::ProgressBarEx, 1)
{}

QWidget* ProgressBarEx::createWidget(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

void ProgressBarEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* bar = static_cast<QProgressBar*>(Widget());
    if (!bar) {
        return;
    }
    // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed; a negative one
    // becomes 0.
    const int number = static_cast<int>(std::clamp<int64_t>(value.ToInt(), 0, INT32_MAX));
    if (attribute == kPosition) {
        // Qt ignores a value beyond the range, so 150 of 100 is cut to 100 and shows a full bar.
        bar->setValue(std::min(number, bar->maximum()));
    } else if (attribute == kMaximum) {
        // A range of 0 to 0 would make Qt show a busy indicator, hence at least 1.
        bar->setMaximum(std::max(number, 1));
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue ProgressBarEx::GetAttribute(int32_t attribute) const
{
    const auto* bar = static_cast<const QProgressBar*>(Widget());
    if (!bar) {
        return ExuiValue();
    }
    if (attribute == kPosition) {
        return ExuiValue(static_cast<int32_t>(bar->value()));
    }
    if (attribute == kMaximum) {
        return ExuiValue(static_cast<int32_t>(bar->maximum()));
    }
    return ExuiControl::GetAttribute(attribute);
}

void SetAttribute_ProgressBarEx(ProgressBarEx& bar, int32_t attribute, const ExuiValue& value)
{
    bar.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_ProgressBarEx(const ProgressBarEx& bar, int32_t attribute)
{
    return bar.GetAttribute(attribute);
}
