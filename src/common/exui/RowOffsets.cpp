/*
 * Keeps row heights beside a table of running tops that is one entry longer, its last entry being
 * the total. Edits lower m_validUpTo to the first row touched, and Top or RowAt rebuilds the rest
 * when asked. Negative heights become 0, so tops never decrease and can be searched by halving.
 * Callers must pass indices in range.
 */
#include "common/exui/RowOffsets.h"

#include <algorithm>

void RowOffsets::Clear()
{
    m_heights.clear();
    m_tops.assign(1, 0);
    m_validUpTo = 0;
}

void RowOffsets::Insert(int index, int count, int height)
{
    if (count <= 0) {
        return;
    }
    height = std::max(height, 0);
    const bool appending = index == Count() && m_validUpTo == Count();
    m_heights.insert(m_heights.begin() + index, static_cast<size_t>(count), height);
    if (appending) {
        int top = m_tops.back();
        for (int i = 0; i < count; ++i) {
            top += height;
            m_tops.push_back(top);
        }
        m_validUpTo = Count();
        return;
    }
    m_tops.resize(m_heights.size() + 1);
    // The top of the row at index depends only on the rows before it, so it stays current.
    m_validUpTo = std::min(m_validUpTo, index);
}

void RowOffsets::Remove(int index, int count)
{
    if (count <= 0) {
        return;
    }
    m_heights.erase(m_heights.begin() + index, m_heights.begin() + index + count);
    m_tops.resize(m_heights.size() + 1);
    m_validUpTo = std::min(m_validUpTo, index);
}

void RowOffsets::SetHeight(int row, int height)
{
    height = std::max(height, 0);
    if (m_heights[static_cast<size_t>(row)] == height) {
        return;
    }
    m_heights[static_cast<size_t>(row)] = height;
    m_validUpTo = std::min(m_validUpTo, row);
}

void RowOffsets::ensureTops() const
{
    const int count = Count();
    for (int i = m_validUpTo; i < count; ++i) {
        m_tops[static_cast<size_t>(i) + 1] = m_tops[static_cast<size_t>(i)] + m_heights[static_cast<size_t>(i)];
    }
    m_validUpTo = count;
}

int RowOffsets::Top(int row) const
{
    if (row > m_validUpTo) {
        ensureTops();
    }
    return m_tops[static_cast<size_t>(row)];
}

int RowOffsets::RowAt(int y) const
{
    ensureTops();
    if (y < 0 || y >= m_tops.back()) {
        return -1;
    }
    // The last row whose top is at or above y; rows of height 0 share their top with the next row.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    // Heights 10, 0, 20 give tops 0, 10, 10, 30: for y = 10 the search stops at entry 3, giving
    // row 2 and passing over the empty row 1.
    return static_cast<int>(it - m_tops.begin()) - 1;
}
