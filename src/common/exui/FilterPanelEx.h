#pragma once

#include "common/exui/ExuiControl.h"

// A dimming cover laid over a page behind its pop-up panels. It takes the wheel itself (common event 10,
// the amount in the third value) so that the page below does not scroll on its own; the window relays it.
// Layout "background" is the dimming colour (default #80000000).
class FilterPanelEx : public ExuiControl
{
public:
    FilterPanelEx();
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    class Cover;
};
