#pragma once

#include "common/Text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ExuiControl;
class ServerReply;

// The look-up of the open visit's sheet (the charge detail, the dispensing detail). From the moment it is asked for
// until the reply to that very request comes, the sheet is on its way: the page shows no contents of another visit
// and takes no press on it, and the sheet grid's redraw is held. Only that reply fills the sheet; the reply of a
// look-up asked for before (a visit picked before, overtaken by a later pick) fills nothing and leaves the hold
// alone, so that a slow clinic never leaves the grid frozen.
class SheetLookUp
{
public:
    SheetLookUp(ExuiControl& grid, std::string_view type);
    SheetLookUp(const SheetLookUp&) = delete;
    SheetLookUp& operator=(const SheetLookUp&) = delete;

    // Sends the look-up through `send`: the sheet is on its way from now. What the page emptied before is drawn
    // first. False when the request did not leave (no connection): nothing will answer it.
    bool Ask(const std::function<void()>& send);
    // The reply answers the look-up asked for last, of the visit `record` open now.
    bool Answers(const ServerReply& reply, const Text& record) const;
    // The sheet has its answer: it takes presses again and the grid draws.
    void Done();
    bool OnItsWay() const { return m_onItsWay; }

private:
    void letGo();

    ExuiControl& m_grid;
    std::string m_type;
    // Every request sent before the last Ask has an id up to this one.
    uint64_t m_sentAfter = 0;
    bool m_onItsWay = false;
    bool m_holding = false;
};
