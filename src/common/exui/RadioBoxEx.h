#pragma once

#include "common/exui/ToggleBox.h"

// A radio box; the radios of one parent exclude each other. Attributes: 8 checked (1/0), 7 caption. Own
// event 0: the user checked it (1 in the first value), raised before the click.
class RadioBoxEx : public ToggleBox
{
public:
    RadioBoxEx();

protected:
    QWidget* createWidget(QWidget* parent) override;
};

void SetAttribute_RadioBoxEx(RadioBoxEx& box, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_RadioBoxEx(const RadioBoxEx& box, int32_t attribute);
