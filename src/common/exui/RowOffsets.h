#pragma once

#include <cstddef>
#include <vector>

// Heights of a list's rows with their running tops, so that finding the rows in view is a binary search
// however many rows the list holds. Tops are rebuilt lazily from the first changed row; appending keeps
// them current.
class RowOffsets
{
public:
    int Count() const { return static_cast<int>(m_heights.size()); }
    void Clear();
    // Inserts `count` rows of `height` before `index` (0..Count()).
    void Insert(int index, int count, int height);
    void Remove(int index, int count);
    void SetHeight(int row, int height);
    int Height(int row) const { return m_heights[static_cast<std::size_t>(row)]; }

    // Top of `row` (Count() gives the total height).
    int Top(int row) const;
    int Total() const { return Top(Count()); }
    // The row whose span holds `y`, or -1 outside every row. Rows of height 0 hold no point.
    int RowAt(int y) const;

private:
    void ensureTops() const;

    std::vector<int> m_heights;
    mutable std::vector<int> m_tops{0};
    mutable int m_validUpTo = 0; // m_tops[0..m_validUpTo] are current
};
