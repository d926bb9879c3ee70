#include "charge/SheetLookUp.h"

#include "common/exui/ExuiControl.h"
#include "shell/api/PageHost.h"

SheetLookUp::SheetLookUp(PageHost& host, ExuiControl& grid, std::string_view type)
    : m_lookUp(host, type, RecordLookUp::Input::Kept)
    , m_grid(grid)
{
    m_lookUp.OnNoAnswer([this] {
        letGo();
        if (m_noAnswer) {
            m_noAnswer();
        }
    });
}

bool SheetLookUp::Ask(const Text& record, const std::function<void()>& send)
{
    // The grid draws what the page has just emptied, whatever look-up before this one still holds it.
    letGo();
    if (!m_lookUp.Ask(record, send)) {
        return false;
    }
    m_grid.LockUpdate();
    m_holding = true;
    return true;
}

void SheetLookUp::Done()
{
    m_lookUp.Done();
    letGo();
}

void SheetLookUp::letGo()
{
    if (m_holding) {
        m_holding = false;
        m_grid.UnlockUpdate();
    }
}
