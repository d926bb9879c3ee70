#pragma once

#include "common/exui/ExuiControl.h"

// A check box. Attributes: 8 check state (1 ticked, 0 not; set and read), 14 check state (read), 7 caption.
// Own event 0: the user changed the state (new state in the first value), raised before the click.
class CheckBoxEx : public ExuiControl
{
public:
    CheckBoxEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    static constexpr int32_t kCaption = 7;
    static constexpr int32_t kState = 8;
    static constexpr int32_t kStateRead = 14;
    static constexpr int kCheckChanged = 0;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    bool raisesClickItself() const override { return true; }
};

void SetAttribute_CheckBoxEx(CheckBoxEx& box, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_CheckBoxEx(const CheckBoxEx& box, int32_t attribute);
