#pragma once

#include "common/exui/ExuiControl.h"

// A month calendar. Attribute 10: the chosen date as "YYYY-MM-DD" (set and read). Own event 0: the user
// chose a date. Layout options "min" and "max" bound the dates ("YYYY-MM-DD").
class CalendarBoxEx : public ExuiControl
{
public:
    CalendarBoxEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    static constexpr int32_t kDateText = 10;
    static constexpr int kDateChanged = 0;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    bool m_settingDate = false;
};

void SetAttribute_CalendarBoxEx(CalendarBoxEx& calendar, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_CalendarBoxEx(const CalendarBoxEx& calendar, int32_t attribute);
