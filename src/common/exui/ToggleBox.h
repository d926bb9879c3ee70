#pragma once

#include "common/exui/ExuiControl.h"

// What a check box and a radio box share: a caption and a checked state over a QAbstractButton. Attributes: 8
// checked (1/0; set and read), 7 caption. Own event 0: the user clicked it (new state in the first value),
// raised before the click. The kind builds its own button in createWidget().
class ToggleBox : public ExuiControl
{
public:
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    static constexpr int32_t kCaption = 7;
    static constexpr int32_t kState = 8;
    static constexpr int kCheckChanged = 0;

protected:
    explicit ToggleBox(ControlType type);
    void onCreated() override;
    bool raisesClickItself() const override { return true; }
};
