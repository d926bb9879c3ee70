/*
 * Keeps one hash map per event kind, keyed by the control's address, so finding an action takes an
 * array index and a hash lookup.
 */
#include "shell/api/ControlActionTable.h"

void ControlActionTable::Add(ControlEventKind kind, const ExuiControl& control, Action action)
{
    m_rows.at(static_cast<size_t>(kind))[&control] = std::move(action);
}

const ControlActionTable::Action* ControlActionTable::Find(ControlEventKind kind, const ExuiControl* control) const
{
    const auto& rows = m_rows.at(static_cast<size_t>(kind));
    const auto found = rows.find(control);
    // The pointer outlives later Adds, since unordered_map keeps its elements in place on a
    // rehash, but not Clear.
    return found == rows.end() ? nullptr : &found->second;
}

size_t ControlActionTable::RowCount() const
{
    size_t count = 0;
    for (const auto& rows : m_rows) {
        count += rows.size();
    }
    return count;
}

void ControlActionTable::Clear()
{
    for (auto& rows : m_rows) {
        rows.clear();
    }
}
