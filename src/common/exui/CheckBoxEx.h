#pragma once

#include "common/exui/ToggleBox.h"

// A check box. Attributes: 8 check state (1 ticked, 0 not; set and read), 14 check state (read), 7 caption.
// Own event 0: the user changed the state (new state in the first value), raised before the click.
class CheckBoxEx : public ToggleBox
{
public:
    CheckBoxEx();
    ExuiValue GetAttribute(int32_t attribute) const override;

    static constexpr int32_t kStateRead = 14;

protected:
    QWidget* createWidget(QWidget* parent) override;
};

void SetAttribute_CheckBoxEx(CheckBoxEx& box, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_CheckBoxEx(const CheckBoxEx& box, int32_t attribute);
