/*
 * Supplies the widget for ToggleBox, which does the rest of the work, and answers a read of
 * attribute 14 by asking ToggleBox for kState, so both numbers give one state.
 */
#include "common/exui/CheckBoxEx.h"

#include <QCheckBox>

CheckBoxEx::CheckBoxEx()
    : ToggleBox(ControlType::CheckBoxEx)
{}

QWidget* CheckBoxEx::createWidget(QWidget* parent)
{
    return new QCheckBox(parent);
}

ExuiValue CheckBoxEx::GetAttribute(int32_t attribute) const
{
    return ToggleBox::GetAttribute(attribute == kStateRead ? kState : attribute);
}

void SetAttribute_CheckBoxEx(CheckBoxEx& box, int32_t attribute, const ExuiValue& value)
{
    box.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_CheckBoxEx(const CheckBoxEx& box, int32_t attribute)
{
    return box.GetAttribute(attribute);
}
