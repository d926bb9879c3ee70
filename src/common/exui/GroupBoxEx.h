#pragma once

#include "common/exui/ExuiControl.h"

// A plain panel that holds other controls (the kit's group boxes are containers and pop-up panels). Layout
// option "border" gives a one-pixel frame in that colour (#AARRGGBB).
class GroupBoxEx : public ExuiControl
{
public:
    GroupBoxEx();
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
};
