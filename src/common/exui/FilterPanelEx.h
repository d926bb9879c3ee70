#pragma once

#include "common/exui/ExuiControl.h"

// A dimming cover laid over a page behind its pop-up panels. It takes the wheel itself (common event 10,
// the amount in the third value) so that the page below does not scroll on its own; the window relays it.
// Layout "background" is the dimming colour (default #80000000).
// Its pop-ups are the group boxes the layout creates after it beside it, hidden until the code shows them.
// Showing either raises it, so a cover shown after its pop-up would lie over it and take its clicks: showing
// the cover lifts the pop-ups that are open back above it, whatever order the code shows them in.
class FilterPanelEx : public ExuiControl
{
public:
    FilterPanelEx();
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onRaised() override;

private:
    class Cover;
};
