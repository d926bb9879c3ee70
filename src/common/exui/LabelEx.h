#pragma once

#include "common/exui/ExuiControl.h"

// A text label. Attributes: 7 text, 11 text colour (ARGB), 13 font (descriptor bin). Layout options:
// "align" (left, center, right), "wrap" ("1" breaks lines at the width).
class LabelEx : public ExuiControl
{
public:
    LabelEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    static constexpr int32_t kText = 7;
    static constexpr int32_t kTextColor = 11;
    static constexpr int32_t kFont = 13;

protected:
    QWidget* createWidget(QWidget* parent) override;
};

void SetAttribute_LabelEx(LabelEx& label, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_LabelEx(const LabelEx& label, int32_t attribute);
