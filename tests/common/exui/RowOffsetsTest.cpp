/*
 * Checks the mapping between row heights and vertical positions in both directions: tops and the
 * total are sums of heights, and RowAt turns a y back into the row that covers it.
 */
#include "common/exui/RowOffsets.h"

#include <gtest/gtest.h>

TEST(RowOffsets, TopsFollowInsertsRemovalsAndHeightChanges)
{
    RowOffsets rows;
    rows.Insert(0, 3, 45); // 0 45 90 | 135
    EXPECT_EQ(rows.Total(), 135);
    rows.Insert(1, 2, 10); // 45 10 10 45 45
    EXPECT_EQ(rows.Top(1), 45);
    EXPECT_EQ(rows.Top(3), 65);
    EXPECT_EQ(rows.Total(), 155);
    // A row of height 0 keeps its index, so only the tops below it move: row 3 goes from 65 to 20.
    rows.SetHeight(0, 0); // 0 10 10 45 45
    EXPECT_EQ(rows.Top(3), 20);
    rows.Remove(1, 2); // 0 45 45
    EXPECT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows.Total(), 90);
    rows.Insert(rows.Count(), 1, 30); // appending keeps the tops current
    EXPECT_EQ(rows.Top(3), 90);
    EXPECT_EQ(rows.Total(), 120);
}

TEST(RowOffsets, RowAtSkipsRowsWithoutHeight)
{
    RowOffsets rows;
    rows.Insert(0, 1, 40);
    // Rows 1 and 2 both start at 40, yet y 40 must give row 2, the one with height.
    rows.Insert(1, 1, 0);
    rows.Insert(2, 1, 40);
    struct Case
    {
        int y;
        int row;
    };
    const Case cases[] = {{-1, -1}, {0, 0}, {39, 0}, {40, 2}, {79, 2}, {80, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(rows.RowAt(c.y), c.row);
    }
}

TEST(RowOffsets, ManyRowsFindTheirRowByBinarySearch)
{
    RowOffsets rows;
    for (int i = 0; i < 10000; ++i) {
        rows.Insert(i, 1, 20 + i % 7);
    }
    int top = 0;
    for (int i = 0; i < 10000; i += 997) {
        top = rows.Top(i);
        EXPECT_EQ(rows.RowAt(top), i);
        // The last pixel of a row still belongs to it; heights here run from 20 to 26.
        EXPECT_EQ(rows.RowAt(top + rows.Height(i) - 1), i);
    }
}
