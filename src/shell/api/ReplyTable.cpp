/*
 * Keeps one handler per reply type, keyed by the text's UTF-16 units, so a type matches only when
 * every unit is the same.
 */
#include "shell/api/ReplyTable.h"

#include <algorithm>

void ReplyTable::Add(const Text& type, Handler handler)
{
    m_rows[type.Units()] = std::move(handler);
}

const ReplyTable::Handler* ReplyTable::Find(const Text& type) const
{
    // The pointer leads into the table itself, so a later Add of the same type replaces the
    // handler behind it.
    const auto found = m_rows.find(type.Units());
    return found == m_rows.end() ? nullptr : &found->second;
}

std::vector<Text> ReplyTable::Types() const
{
    std::vector<std::u16string> units;
    units.reserve(m_rows.size());
    for (const auto& row : m_rows) {
        units.push_back(row.first);
    }
    std::sort(units.begin(), units.end());
    std::vector<Text> types;
    types.reserve(units.size());
    for (std::u16string& unit : units) {
        types.emplace_back(Text(std::move(unit)));
    }
    return types;
}
