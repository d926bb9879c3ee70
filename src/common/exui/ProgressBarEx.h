/*
 * Declares a progress bar control whose position and maximum are numbered attributes, with free
 * functions that forward to its two attribute methods.
 */
#pragma once

#include "common/exui/ExuiControl.h"

// A progress bar. Attributes: 8 position, 10 maximum.
class ProgressBarEx : public ExuiControl
{
public:
    ProgressBarEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;

    static constexpr int32_t kPosition = 8;
    // A position is cut to this, so raise the maximum before setting a larger position.
    static constexpr int32_t kMaximum = 10;

protected:
    QWidget* createWidget(QWidget* parent) override;
};

void SetAttribute_ProgressBarEx(ProgressBarEx& bar, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_ProgressBarEx(const ProgressBarEx& bar, int32_t attribute);
