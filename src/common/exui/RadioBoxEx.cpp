/*
 * Supplies the QRadioButton that ToggleBox drives; Qt makes radio buttons auto-exclusive by
 * default, the property ToggleBox checks before unchecking one.
 */
#include "common/exui/RadioBoxEx.h"

#include <QRadioButton>

RadioBoxEx::RadioBoxEx()
    : ToggleBox(ControlType::RadioBoxEx)
{}

QWidget* RadioBoxEx::createWidget(QWidget* parent)
{
    return new QRadioButton(parent);
}

void SetAttribute_RadioBoxEx(RadioBoxEx& box, int32_t attribute, const ExuiValue& value)
{
    box.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_RadioBoxEx(const RadioBoxEx& box, int32_t attribute)
{
    return box.GetAttribute(attribute);
}
