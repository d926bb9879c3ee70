#pragma once

#include "common/exui/ExuiControl.h"

// A radio box; the radios of one parent exclude each other. Attributes: 8 checked (1/0), 7 caption. Own
// event 0: the user checked it (1 in the first value), raised before the click.
class RadioBoxEx : public ExuiControl
{
public:
    RadioBoxEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    static constexpr int32_t kCaption = 7;
    static constexpr int32_t kState = 8;
    static constexpr int kCheckChanged = 0;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    bool raisesClickItself() const override { return true; }
};

void SetAttribute_RadioBoxEx(RadioBoxEx& box, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_RadioBoxEx(const RadioBoxEx& box, int32_t attribute);
