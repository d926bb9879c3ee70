#pragma once

#include "common/exui/ExuiControl.h"

// The frame control inside a window box that holds the window's content.
class WindowEx : public ExuiControl
{
public:
    WindowEx();

protected:
    QWidget* createWidget(QWidget* parent) override;
};
