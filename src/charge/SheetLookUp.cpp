#include "charge/SheetLookUp.h"

#include "common/exui/ExuiControl.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"

SheetLookUp::SheetLookUp(ExuiControl& grid, std::string_view type)
    : m_grid(grid)
    , m_type(type)
{}

bool SheetLookUp::Ask(const std::function<void()>& send)
{
    // The grid draws what the page has just emptied, whatever look-up before this one still holds it.
    letGo();
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    m_sentAfter = inFlight.LastId();
    m_onItsWay = true;
    send();
    if (!inFlight.OnItsWay(m_type, m_sentAfter)) {
        return false;
    }
    m_grid.LockUpdate();
    m_holding = true;
    return true;
}

bool SheetLookUp::Answers(const ServerReply& reply, const Text& record) const
{
    return m_onItsWay && reply.request && reply.request->type == m_type && reply.request->id > m_sentAfter
           && !record.IsEmpty() && reply.Answers(record);
}

void SheetLookUp::Done()
{
    m_onItsWay = false;
    letGo();
}

void SheetLookUp::letGo()
{
    if (m_holding) {
        m_holding = false;
        m_grid.UnlockUpdate();
    }
}
