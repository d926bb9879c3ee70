#pragma once

#include "common/exui/ExuiControl.h"

#include <cstdint>

// A plain panel that holds other controls (the kit's group boxes are containers and pop-up panels). Layout
// option "border" gives a one-pixel frame in that colour (#AARRGGBB).
class GroupBoxEx : public ExuiControl
{
public:
    GroupBoxEx();
    void ApplyLayout(const ExuiLayoutEntry& entry) override;
    // The border's colour as ARGB; 0 without a border.
    uint32_t BorderArgb() const;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    class Panel;
};
