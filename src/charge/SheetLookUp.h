#pragma once

#include "common/Text.h"
#include "shell/api/RecordLookUp.h"

#include <functional>
#include <string_view>
#include <utility>

class ExuiControl;
class PageHost;
class ServerReply;

// The look-up of the open visit's sheet (the charge detail, the dispensing detail), paired with its reply by the
// visit the reply names (shell/api/RecordLookUp.h). From the moment it is asked for until its answer, the sheet is on
// its way: the page shows no contents of another visit and takes no press on it, and the sheet grid's redraw is held.
// Only the answer for the visit picked last fills the sheet, whatever its place in the order of replies; a later pick
// never waits on an earlier one. A sheet not answered within the look-up bound, or whose connection ended on its way,
// is given up: the grid draws again and the page tells the person, who can pick the visit again.
class SheetLookUp
{
public:
    SheetLookUp(PageHost& host, ExuiControl& grid, std::string_view type);
    SheetLookUp(const SheetLookUp&) = delete;
    SheetLookUp& operator=(const SheetLookUp&) = delete;

    // Sends the look-up of the visit `record` through `send`: the sheet is on its way from now. What the page emptied
    // before is drawn first. False when the request did not leave (no connection): nothing will answer it.
    bool Ask(const Text& record, const std::function<void()>& send);
    // The reply is the answer for the visit asked for last, while it is awaited.
    bool Answers(const ServerReply& reply) const { return m_lookUp.Answers(reply); }
    // The sheet has its answer: it takes presses again and the grid draws.
    void Done();
    bool OnItsWay() const { return m_lookUp.OnItsWay(); }
    // The visit asked for last.
    const Text& Record() const { return m_lookUp.Record(); }
    // Runs once when the sheet on its way is given up, after the grid draws again.
    void OnNoAnswer(std::function<void()> noAnswer) { m_noAnswer = std::move(noAnswer); }

private:
    void letGo();

    RecordLookUp m_lookUp;
    ExuiControl& m_grid;
    bool m_holding = false;
    std::function<void()> m_noAnswer;
};
