/*
 * Exercises an advanced grid through its free functions and checks the result through getters,
 * GridInspector and the pixels of grabbed widgets. The fixture gives a test a shown window, an
 * empty grid and an event recorder; the test then builds columns, element templates and rows in
 * that order, since data is written by row, column and element index. Row 0 is the header in lists
 * made by buildPickList, so refill works from row 1 down. Mouse, key and tooltip events are sent
 * to the real widgets, and the recorder holds what the grid raised in answer. Tests that count
 * paints or read pixels run the event loop first, so that pending work is done.
 */
#include "common/exui/AdvancedGridEx.h"

#include "common/exui/ElementGridWidget.h"
#include "common/exui/ElementPainter.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiMeasure.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/ListEventRecorder.h"
#include "support/ui/TestImages.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The whole 32-bit value is compared with what ElementColour returns, so the top FF byte has to
// survive the round trip too.
constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kGreen = 0xFF008000u;
constexpr uint32_t kBlack = 0xFF000000u;

// One column for buildPickList. The width serves twice, for the text element and for the column
// around it; 0 gives a hidden column that can still hold data.
struct ColumnSpec
{
    const char* caption;
    int width;
    int align;
};

class AdvancedGridExTest : public ::testing::Test
{
protected:
    // The window must be exposed before a test clicks or counts paints. A failed assertion here
    // makes gtest skip the test body. The recorder is attached last, so a test starts with no
    // events from the creation of the grid.
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 900);
        grid.Create(m_window.get(), "高级表格Ex_测试");
        grid.SetRect(0, 0, 650, 650);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        events.Attach(grid, AdvancedGridEx::kOwnItemSelected, AdvancedGridEx::kOwnItemDoubleClicked);
    }

    // A pick list with a header row, built the way the main window builds its lists.
    void buildPickList(const std::vector<ColumnSpec>& columns)
    {
        const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
        ControlLockUpdate(grid);
        // Index -1 clears all columns, and the next call all rows, whatever the count says, so a
        // list can be rebuilt on a grid already in use.
        DeleteColumn_AdvancedGridEx(grid, -1, 0);
        DeleteItem_AdvancedGridEx(grid, -1, 0);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            // Index -1 appends, so on the emptied grid the new column gets index i, which the
            // calls below rely on. The width of 100 lasts only until SetColumnAttribute replaces
            // it.
            InsertColumn_AdvancedGridEx(grid, -1, 1, 100);
            ControlInsertElement(grid, i, -1, 1);
            ControlSetElementAttribute_Text(grid, i, 0, 0, 0, columns[i].width, 45, font, columns[i].align);
            SetColumnAttribute_AdvancedGridEx(grid, i, columns[i].width);
        }
        InsertItem_AdvancedGridEx(grid, -1, 1, 0, 45);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            // The 0 after the element index is the property mask. Passed as 0 it writes text and
            // colour together, which the header checks in the first test confirm.
            ControlSetElementData_Text(grid, kCellElement, 0, i, 0, 0, 1, 0, columns[i].caption, kGrey);
        }
        ControlUnlockUpdate(grid);
    }

    // A refill that keeps the header row: rows 1 to the last go, then one row per entry.
    void refill(const std::vector<std::vector<Text>>& rows)
    {
        ControlLockUpdate(grid);
        // Needs the header row in place. With 4 rows this deletes 3 from row 1 on; with the header
        // alone the count is 0 and nothing goes.
        DeleteItem_AdvancedGridEx(grid, 1, GetItemCount_AdvancedGridEx(grid) - 1);
        for (const std::vector<Text>& cells : rows) {
            // The returned index of the new row is used for its cells, so the writes land right
            // however many rows came before.
            const int32_t row = InsertItem_AdvancedGridEx(grid, -1, 1, 0, 45);
            // An entry may be shorter than the column list; the cells to its right then stay
            // unwritten.
            for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
                ControlSetElementData_Text(grid, kCellElement, row, c, 0, 0, 1, 0, cells[c], kGrey);
            }
        }
        ControlUnlockUpdate(grid);
    }

    // Mouse and tooltip events go to this widget, while key presses in these tests go to
    // grid.Widget().
    QWidget* target() { return GridInspector::MouseTarget(grid); }

    // Clicks a point that GridInspector finds for the element. If there is none, the assertion
    // leaves only this helper and the calling test runs on, so callers check the recorded events
    // afterwards.
    void click(int row, int column, int element)
    {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        ASSERT_TRUE(at.has_value());
        QTest::mouseClick(target(), Qt::LeftButton, {}, *at);
    }

    // Members are destroyed in reverse order: the window first, then the grid, then the recorder.
    // The recorder therefore outlives the grid it is attached to.
    ListEventRecorder events;
    AdvancedGridEx grid;
    std::unique_ptr<QWidget> m_window;
};

// Columns 0 and 6 have width 0, and the widths add up to 651, one pixel more than the grid's 650.
const std::vector<ColumnSpec> kPatientColumns = {
    {"患者ID", 0, 1},
    {"患者姓名", 100, 1},
    {"性别", 50, 1},
    {"年龄", 50, 1},
    {"联系方式", 150, 1},
    {"地址", 301, 1},
    {"", 0, 1},
};

} // namespace

// The second refill is shorter than the first, so a leftover row would show in the count: 4 rows,
// less 3 deleted, plus 1 added, makes 2. The header's text, colour and column widths must come
// through both refills.
TEST_F(AdvancedGridExTest, HeaderRowStaysWhenTheListIsRefilledFromRowOne)
{
    buildPickList(kPatientColumns);
    ASSERT_EQ(GetItemCount_AdvancedGridEx(grid), 1);
    refill({{"P1", "张三", "男", "30", "13800000001", "北京", ""},
            {"P2", "李四", "女", "41", "13800000002", "上海", ""},
            {"P3", "王五", "男", "52", "13800000003", "广州", ""}});
    ASSERT_EQ(GetItemCount_AdvancedGridEx(grid), 4);
    refill({{"P9", "赵六", "女", "23", "13900000009", "深圳", ""}});

    EXPECT_EQ(GetItemCount_AdvancedGridEx(grid), 2);
    for (int c = 0; c < static_cast<int>(kPatientColumns.size()); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 0, c, 0, 4), Text(kPatientColumns[c].caption));
        EXPECT_EQ(GridInspector::ElementColour(grid, 0, c, 0), kGrey);
        EXPECT_EQ(GridInspector::ColumnWidth(grid, c), kPatientColumns[c].width);
    }
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 1, 0, 4), Text("赵六"));
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 0, 0, 4), Text("P9")); // hidden column holds data
    EXPECT_EQ(GetItemHeight_AdvancedGridEx(grid, 0), 45);

    // With no entries the refill only deletes, which must leave the header alone.
    refill({});
    EXPECT_EQ(GetItemCount_AdvancedGridEx(grid), 1);
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 0, 1, 0, 4), Text("患者姓名"));
}

TEST_F(AdvancedGridExTest, ElementWritesFollowThePropertyMask)
{
    buildPickList({{"名称", 200, 1}});
    refill({{"当归"}});
    struct Case
    {
        const char* name;
        int32_t properties;
        const char* text;
        uint32_t colour;
        // The expected pair is the whole state of the cell after the write, including the part the
        // mask left out.
        const char* expectText;
        uint32_t expectColour;
    };
    // The cases share one cell with no reset, so their order matters. The second expects the green
    // written by the first, and the third expects the text written by the second.
    const Case cases[] = {
        {"all parts", ElementProperty::kAll, "黄芪", kGreen, "黄芪", kGreen},
        {"text only keeps the colour", ElementProperty::kText, "白术", 0, "白术", kGreen},
        {"colour only keeps the text", ElementProperty::kColour, "不写", kBlack, "白术", kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlSetElementData_Text(grid, kCellElement, 1, 0, 0, c.properties, 1, 0, c.text, c.colour);
        EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 0, 0), Text(c.expectText));
        EXPECT_EQ(GridInspector::ElementColour(grid, 1, 0, 0), c.expectColour);
    }
}

// The grid has 2 rows, 1 column and 1 element per cell, so element 1, row 5 and column 3 each miss
// in one direction. A missed write must not add a row, and reading such a place gives an empty
// text.
TEST_F(AdvancedGridExTest, WritesOutsideRowsColumnsOrTemplateChangeNothing)
{
    buildPickList({{"名称", 200, 1}});
    refill({{"当归"}});
    ControlSetElementData_Text(grid, kCellElement, 1, 0, 1, 0, 1, 0, "元素外", kBlack);
    ControlSetElementData_Text(grid, kCellElement, 5, 0, 0, 0, 1, 0, "行外", kBlack);
    ControlSetElementData_Text(grid, kCellElement, 1, 3, 0, 0, 1, 0, "列外", kBlack);
    EXPECT_FALSE(GridInspector::IsWritten(grid, 1, 0, 1));
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 0, 1), Text());
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 5, 0, 0), Text());
    EXPECT_EQ(GetItemCount_AdvancedGridEx(grid), 2);
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 0, 0), Text("当归"));
}

TEST_F(AdvancedGridExTest, ClickOnAnElementRaisesTheElementEventWithItsIndex)
{
    // The record-image card: background button, image, top bar, icon and a download button in one column.
    const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
    ControlLockUpdate(grid);
    InsertColumn_AdvancedGridEx(grid, -1, 1, 100);
    ControlInsertElement(grid, 0, -1, 5);
    // The four numbers are left, top, width and height. This background spans x 10 to 455 and y 10
    // to 594, and the other four elements lie on top of it.
    ControlSetElementAttribute_Button(grid, 0, 0, 10, 10, 445, 584, {}, {});
    ControlSetElementAttribute_Imsge(grid, 0, 1, 20, 60, 425, 524);
    ControlSetElementAttribute_Button(grid, 0, 2, 10, 10, 445, 40, {}, {});
    ControlSetElementAttribute_Imsge(grid, 0, 3, 425, 20, 20, 20);
    ControlSetElementAttribute_Button(grid, 0, 4, 20, 15, 100, 30, {}, font);
    SetColumnAttribute_AdvancedGridEx(grid, 0, 455);
    for (int r = 0; r < 3; ++r) {
        const int32_t row = InsertItem_AdvancedGridEx(grid, -1, 1, 0, 604);
        ControlSetElementData_Button(grid, kCellElement, row, 0, 0, 0, 1, 0, "", kBlack);
        ControlSetElementData_Imsge(grid, kCellElement, row, 0, 1, 0, {});
        ControlSetElementData_Button(grid, kCellElement, row, 0, 2, 0, 1, 0, "", kBlack);
        ControlSetElementData_Imsge(grid, kCellElement, row, 0, 3, 0, {});
        ControlSetElementData_Button(grid, kCellElement, row, 0, 4, 0, 1, 0, "下载影像", kBlack);
    }
    ControlUnlockUpdate(grid);
    ASSERT_EQ(ControlGetElementData_Text(grid, kCellElement, 2, 0, 4), Text("下载影像"));

    // The elements overlap, so a click must go to the topmost one. The middle of element 0, near x
    // 232 and y 302, is covered by element 1, which is why click asks GridInspector for a point.
    for (const int element : {4, 3, 2, 1, 0}) {
        // Row 2 starts at 2 times 604, or 1208 pixels, well below the 650-pixel grid, so this also
        // covers a row that is out of view at first.
        for (const int row : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "row " << row << " element " << element);
            // Cleared before each click, so that entry 0 below belongs to this click.
            events.elements.clear();
            click(row, 0, element);
            ASSERT_EQ(events.elements.size(), 1u);
            // The event carries the click code, row, column and element index, then four zeros.
            const std::array<int32_t, 8> expected{AdvancedGridEx::kElementClickCode, row, 0, element, 0, 0, 0, 0};
            EXPECT_EQ(events.elements[0], expected);
        }
    }
}

TEST_F(AdvancedGridExTest, PressSelectsTheRowAndDoubleClickPicksIt)
{
    buildPickList(kPatientColumns);
    refill({{"P1", "张三"}, {"P2", "李四"}, {"P3", "王五"}, {"P4", "孙七"}});

    // The refill wrote two cells per row, so column 2 of row 3 is unwritten. A click there must
    // still select the row and raise the element event.
    click(3, 2, 0);
    ASSERT_EQ(events.selected.size(), 1u);
    // The grid's own events are numbered after the common ones, hence the offset of kCount.
    EXPECT_EQ(events.selected[0].eventNumber, ExuiCommonEvent::kCount + AdvancedGridEx::kOwnItemSelected);
    EXPECT_EQ(events.selected[0].values, (std::array<int32_t, 4>{3, 2, 0, AdvancedGridEx::kItemPickCode}));
    EXPECT_EQ(GetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow).ToInt(), 3);
    EXPECT_EQ(GetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentColumn).ToInt(), 2);
    ASSERT_EQ(events.elements.size(), 1u);
    EXPECT_EQ(events.elements[0][1], 3);

    const std::optional<QPoint> at = GridInspector::CellPoint(grid, 2, 1);
    ASSERT_TRUE(at.has_value());
    QTest::mouseDClick(target(), Qt::LeftButton, {}, *at);
    ASSERT_EQ(events.doubleClicks.size(), 1u);
    EXPECT_EQ(events.doubleClicks[0].eventNumber, ExuiCommonEvent::kCount + AdvancedGridEx::kOwnItemDoubleClicked);
    EXPECT_EQ(events.doubleClicks[0].values, (std::array<int32_t, 4>{2, 1, 0, AdvancedGridEx::kItemPickCode}));

    // The code sets the current row without an event.
    const size_t selections = events.selected.size();
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, 1);
    EXPECT_EQ(GridInspector::CurrentRow(grid), 1);
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, -1);
    EXPECT_EQ(GetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow).ToInt(), -1);
    EXPECT_EQ(events.selected.size(), selections);
}

// Four columns of 99 pixels and four rows, with row 2 merged from column 0 to column 3. The merge
// must follow its row when rows are inserted above, and end when the row is deleted.
TEST_F(AdvancedGridExTest, MergedRowActsAsOneCellAndMovesWithItsRows)
{
    const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
    ControlLockUpdate(grid);
    InsertColumn_AdvancedGridEx(grid, -1, 4, 100);
    for (int c = 0; c < 4; ++c) {
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 0, 0, 99, 30, font, 1);
        SetColumnAttribute_AdvancedGridEx(grid, c, 99);
    }
    InsertItem_AdvancedGridEx(grid, -1, 4, 0, 30);
    ControlSetElementData_Text(grid, kCellElement, 0, 0, 0, 0, 1, 0, "【上部】", kGreen);
    ControlSetElementData_Text(grid, kCellElement, 0, 1, 0, 0, 1, 0, "咳嗽", kBlack);
    SetItemHeight_AdvancedGridEx(grid, 2, 20);
    // The arguments are first row, first column, last row, last column. MergedArea answers with
    // points whose x is the column and y the row, so this becomes (0, 2) to (3, 2).
    MergeCell_AdvancedGridEx(grid, 2, 0, 2, 3);
    ControlUnlockUpdate(grid);

    // Asked through column 3, the last cell, to show that any covered cell leads to the whole
    // area.
    const auto area = GridInspector::MergedArea(grid, 2, 3);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->first, QPoint(0, 2));
    EXPECT_EQ(area->second, QPoint(3, 2));
    EXPECT_EQ(GetItemHeight_AdvancedGridEx(grid, 2), 20);

    // A click anywhere in the merged row is a click on its first cell.
    const std::optional<QPoint> at = GridInspector::CellPoint(grid, 2, 0);
    ASSERT_TRUE(at.has_value());
    // At 99 pixels a column, x 350 falls in column 3 (297 to 395), yet the event must name column
    // 0.
    QTest::mouseClick(target(), Qt::LeftButton, {}, QPoint(350, at->y()));
    ASSERT_EQ(events.elements.size(), 1u);
    EXPECT_EQ(events.elements[0][1], 2);
    EXPECT_EQ(events.elements[0][2], 0);

    // One row inserted at the top moves the merged row from index 2 to 3, and index 2 must no
    // longer count as merged.
    InsertItem_AdvancedGridEx(grid, 0, 1, 0, 30);
    ASSERT_TRUE(GridInspector::MergedArea(grid, 3, 1).has_value());
    EXPECT_FALSE(GridInspector::MergedArea(grid, 2, 1).has_value());
    // Five rows become four, so index 3 still exists and now holds the row that was below. The
    // check therefore shows that the merge went with its row.
    DeleteItem_AdvancedGridEx(grid, 3, 1);
    EXPECT_FALSE(GridInspector::MergedArea(grid, 3, 1).has_value());
}

TEST_F(AdvancedGridExTest, RedrawLockIsCountedNeverBelowZeroAndRepaintsOnceReleased)
{
    buildPickList({{"名称", 200, 1}});
    // Lets paints left over from building the list happen now, so they cannot be counted later as
    // paints made under the lock.
    QTest::qWait(0);
    ControlLockUpdate(grid);
    ControlLockUpdate(grid);
    EXPECT_EQ(grid.LockCount(), 2);
    const int paints = GridInspector::PaintCount(grid);
    refill({{"当归"}, {"黄芪"}});
    ControlUnlockUpdate(grid); // refill took and gave back one more; one lock is still held
    EXPECT_EQ(grid.LockCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(GridInspector::PaintCount(grid), paints);

    // One lock is held, so the first call brings the count to 0 and the next two are surplus.
    ControlUnlockUpdate(grid);
    ControlUnlockUpdate(grid);
    ControlUnlockUpdate(grid);
    EXPECT_EQ(grid.LockCount(), 0);
    // The repaint comes through the event loop, so it is waited for instead of being expected at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridInspector::PaintCount(grid) > paints; }, 2000));
    // Had the surplus calls taken the count to -2, this lock would leave it at -1 and redrawing
    // would no longer be held back.
    ControlLockUpdate(grid);
    EXPECT_EQ(grid.LockCount(), 1);
    ControlUnlockUpdate(grid);
}

TEST_F(AdvancedGridExTest, KeysReachTheKeyDownEventAndMoveNothing)
{
    buildPickList({{"名称", 200, 1}});
    refill({{"当归"}, {"黄芪"}});
    // Row 1 has a row above and one below, so either arrow key would have somewhere to go if the
    // grid acted on it.
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, 1);
    ControlSetFocusControl(grid);
    struct Case
    {
        Qt::Key key;
        // The event reports the Windows virtual key code, not Qt's key value; Up, for example,
        // arrives as 38.
        int32_t virtualKey;
    };
    const Case cases[] = {{Qt::Key_Up, 38}, {Qt::Key_Down, 40}, {Qt::Key_Return, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        events.keys.clear();
        QTest::keyPress(grid.Widget(), c.key);
        ASSERT_EQ(events.keys.size(), 1u);
        EXPECT_EQ(events.keys[0].eventNumber, ExuiCommonEvent::kKeyDown);
        EXPECT_EQ(events.keys[0].values[2], c.virtualKey);
        QTest::keyRelease(grid.Widget(), c.key);
        EXPECT_EQ(GridInspector::CurrentRow(grid), 1);
    }
}

TEST_F(AdvancedGridExTest, CheckElementTogglesOnClickBeforeItsEvent)
{
    const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
    ControlLockUpdate(grid);
    InsertColumn_AdvancedGridEx(grid, -1, 3, 100);
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Select(grid, 0, 0, 12, 5, 30, 30, {}, 4);
    for (int c = 1; c < 3; ++c) {
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 5, 5, 150, 30, font, 1);
    }
    SetColumnAttribute_AdvancedGridEx(grid, 0, 39);
    InsertItem_AdvancedGridEx(grid, -1, 1, 0, 40);
    ControlSetElementData_Select(grid, kCellElement, 0, 0, 0, 0, 0, "", kGrey);
    const int32_t row = InsertItem_AdvancedGridEx(grid, -1, 1, 0, 45);
    ControlSetElementData_Select(grid, kCellElement, row, 0, 0, 0, 0, "", kGrey);
    ControlSetElementData_Text(grid, kCellElement, row, 1, 0, 0, 1, 0, "姓名", kGrey);
    ControlUnlockUpdate(grid);

    // The first click turns the state from 0 to 1, which the getter returns as text, and the
    // second turns it back to 0.
    click(row, 0, 0);
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, row, 0, 0, ElementProperty::kState), Text("1"));
    ASSERT_EQ(events.elements.size(), 1u);
    EXPECT_EQ(events.elements[0][3], 0);
    click(row, 0, 0);
    EXPECT_EQ(GridInspector::ElementState(grid, row, 0, 0), 0);

    // With the state mask, only the 1 is taken. The text and colour passed along are ignored, so
    // the text stays empty.
    ControlSetElementData_Select(grid, kCellElement, row, 0, 0, ElementProperty::kState, 1, "不写", kBlack);
    EXPECT_EQ(GridInspector::ElementState(grid, row, 0, 0), 1);
    EXPECT_EQ(GridInspector::ElementText(grid, row, 0, 0), Text());
}

TEST_F(AdvancedGridExTest, RowAndColumnIndexesFollowTheKitsRules)
{
    // An insert returns the index of the first new column or row: 0 on an empty grid, and 3 when a
    // row is appended after three others.
    EXPECT_EQ(InsertColumn_AdvancedGridEx(grid, -1, 3, 100), 0);
    EXPECT_EQ(GetColumnCount_AdvancedGridEx(grid), 3);
    SetColumnAttribute_AdvancedGridEx(grid, 1, 150);
    // Widths 100, 150, 100 become 150, 100, so the checks show that the right column went and the
    // rest moved left.
    DeleteColumn_AdvancedGridEx(grid, 0, 1);
    EXPECT_EQ(GridInspector::ColumnWidth(grid, 0), 150);
    EXPECT_EQ(GridInspector::ColumnWidth(grid, 1), 100);

    EXPECT_EQ(InsertItem_AdvancedGridEx(grid, -1, 3, 0, 45), 0);
    EXPECT_EQ(InsertItem_AdvancedGridEx(grid, -1, 1, 0, 41), 3);
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, 2);
    // The row heights go from 45, 45, 45, 41 to 45, 30, 45, 45, 41. The current row was 2, below
    // the insertion point, so it becomes 3.
    EXPECT_EQ(InsertItem_AdvancedGridEx(grid, 1, 1, 0, 30), 1);
    EXPECT_EQ(GetItemHeight_AdvancedGridEx(grid, 1), 30);
    EXPECT_EQ(GetItemHeight_AdvancedGridEx(grid, 4), 41);
    EXPECT_EQ(GridInspector::CurrentRow(grid), 3); // the current row moves with its row
    // Deleting the current row leaves no current row, shown as -1; the selection does not pass to
    // a neighbour.
    DeleteItem_AdvancedGridEx(grid, 3, 1);
    EXPECT_EQ(GridInspector::CurrentRow(grid), -1);
    // Inserting no rows returns -1, since there is no first new index to give.
    EXPECT_EQ(InsertItem_AdvancedGridEx(grid, -1, 0, 0, 45), -1);
    // Four rows are left here, so a count of 100 from row 1 removes three.
    DeleteItem_AdvancedGridEx(grid, 1, 100); // cut to the rows there are
    EXPECT_EQ(GetItemCount_AdvancedGridEx(grid), 1);
    DeleteItem_AdvancedGridEx(grid, 1, 0); // the refill of a list holding only its header
    EXPECT_EQ(GetItemCount_AdvancedGridEx(grid), 1);
    // Index -1 means everything, the header row included, and the count of 0 is ignored.
    DeleteItem_AdvancedGridEx(grid, -1, 0);
    EXPECT_EQ(GetItemCount_AdvancedGridEx(grid), 0);
    DeleteColumn_AdvancedGridEx(grid, -1, 0);
    EXPECT_EQ(GetColumnCount_AdvancedGridEx(grid), 0);
}

// At 45 pixels a row the grid shows about 14 of some 5000 rows, so row 4000 can come into view
// only by scrolling.
TEST_F(AdvancedGridExTest, GuaranteeVisibleBringsAFarRowIntoView)
{
    buildPickList({{"名称", 200, 1}, {"规格", 200, 1}});
    std::vector<std::vector<Text>> rows;
    for (int i = 0; i < 5000; ++i) {
        rows.push_back({Text::FromInt(i), "克"});
    }
    refill(rows);
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, 4000);
    GuaranteeVisible_AdvancedGridEx(grid, 4000, 0, 1);
    const auto [first, last] = GridInspector::RowsInView(grid);
    EXPECT_LE(first, 4000);
    EXPECT_GE(last, 4000);
    // A first row above 0 proves that the view moved, and the grab below makes the grid draw at
    // that far offset.
    EXPECT_GT(first, 0);
    EXPECT_FALSE(grid.Widget()->grab().isNull());

    GuaranteeVisible_AdvancedGridEx(grid, 0, 0, 1);
    EXPECT_EQ(GridInspector::RowsInView(grid).first, 0);
}

TEST_F(AdvancedGridExTest, CallsFromAnotherThreadAreCarriedToTheUiThread)
{
    buildPickList({{"名称", 200, 1}});
    std::thread worker([this] {
        // The row must exist before its cell is written, because a write outside the rows is
        // dropped. The two calls therefore have to reach the UI thread in the order they were
        // made.
        InsertItem_AdvancedGridEx(grid, -1, 1, 0, 45);
        ControlSetElementData_Text(grid, kCellElement, 1, 0, 0, 0, 1, 0, "后台", kBlack);
    });
    // The UI thread blocks here without running its event loop, so a call that waited for it would
    // hang the test. The carried calls take effect while qWaitFor below runs the loop.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return GetItemCount_AdvancedGridEx(grid) == 2; }, 2000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ControlGetElementData_Text(grid, kCellElement, 1, 0, 0) == Text("后台"); }, 2000));
}

TEST_F(AdvancedGridExTest, TemplateChangesKeepEachCellsContentByElement)
{
    const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
    InsertColumn_AdvancedGridEx(grid, -1, 2, 100);
    for (int c = 0; c < 2; ++c) {
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 0, 0, 100, 45, font, 1);
    }
    InsertItem_AdvancedGridEx(grid, -1, 2, 0, 45);
    ControlSetElementData_Text(grid, kCellElement, 1, 0, 0, 0, 1, 0, "甲", kBlack);
    ControlSetElementData_Text(grid, kCellElement, 1, 1, 0, 0, 1, 0, "乙", kBlack);

    // Inserting at index 0 pushes the written element to 1 and leaves the new element 0 unwritten.
    // Templates belong to a column, so column 1 keeps its text at element 0.
    EXPECT_EQ(ControlInsertElement(grid, 0, 0, 1), 0); // the written element moves to index 1
    EXPECT_EQ(GridInspector::ElementCount(grid, 0), 2);
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 0, 1), Text("甲"));
    EXPECT_FALSE(GridInspector::IsWritten(grid, 1, 0, 0));
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 1, 0), Text("乙"));

    // Column 1 becomes column 2 after this insert, then column 0 once the two columns before it
    // are deleted; its cell text must follow both times.
    InsertColumn_AdvancedGridEx(grid, 0, 1, 50);
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 2, 0), Text("乙"));
    DeleteColumn_AdvancedGridEx(grid, 0, 2);
    EXPECT_EQ(GetColumnCount_AdvancedGridEx(grid), 1);
    EXPECT_EQ(ControlGetElementData_Text(grid, kCellElement, 1, 0, 0), Text("乙"));
    // Column 5 does not exist, so no element is added and the result is -1.
    EXPECT_EQ(ControlInsertElement(grid, 5, -1, 1), -1);
}

TEST_F(AdvancedGridExTest, ImageElementsShowTheFileTheyAreGiven)
{
    InsertColumn_AdvancedGridEx(grid, -1, 1, 200);
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Imsge(grid, 0, 0, 5, 5, 30, 30);
    InsertItem_AdvancedGridEx(grid, -1, 2, 0, 40);
    ControlSetElementData_Imsge(grid, kCellElement, 0, 0, 0, 0, LoadImageEx(SolidPng(16, Qt::red)));
    // Bytes that do not decode as a picture are accepted, but the element then has no image.
    ControlSetElementData_Imsge(grid, kCellElement, 1, 0, 0, 0, ByteBuffer(std::string_view("not an image")));
    EXPECT_TRUE(GridInspector::ElementHasImage(grid, 0, 0, 0));
    EXPECT_FALSE(GridInspector::ElementHasImage(grid, 1, 0, 0));
    const QImage shot = grid.Widget()->grab().toImage();
    // The element covers 5 to 34 both ways. Pixel 20 is inside the picture whether its 16 pixels
    // are drawn from the corner (5 to 20), centred or stretched.
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));
}

namespace {

// The contrast a person sees in a drawn area: its ground (the commonest colour) against its strongest ink.
double drawnContrast(const QImage& picture, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Forcing the top byte to FF makes pixels that differ only in alpha count as one
            // colour.
            ++counts[picture.pixel(x, y) | 0xFF000000u];
        }
    }
    // The area must hold at least one pixel, or there would be no largest entry to read.
    const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    double best = 1;
    for (const auto& [colour, count] : counts) {
        // The strongest colour counts, not an average, because the softened edges of letters have
        // low contrast even in readable text.
        best = std::max(best, ElementPainter::Contrast(colour, ground));
    }
    return best;
}

} // namespace

TEST_F(AdvancedGridExTest, PickedRowTextReadsOnItsShading)
{
    // A queue as the desks write it: the picked row in white, the others black, grey and coloured.
    buildPickList({{"姓名", 200, 4}, {"时间", 200, 4}, {"状态", 200, 4}});
    refill({{"张秀英", "09:10", "待收"}, {"李建国", "09:30", "欠费"}, {"黄文斌", "10:00", "已收"}});
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeDisplayStyle, 1);
    // Rewrites row 1 in white while keeping its text, which is read back from the cell. Rows 2 and
    // 3 stay grey apart from one coloured cell, so picking each row in turn tries different inks
    // on the shading.
    for (int c = 0; c < 3; ++c) {
        ControlSetElementData_Text(
            grid, kCellElement, 1, c, 0, 0, 1, 0, GridInspector::ElementText(grid, 1, c, 0), 0xFFFFFFFFu);
    }
    ControlSetElementData_Text(grid, kCellElement, 2, 2, 0, 0, 1, 0, Text("欠费"), 0xFFE03131u);
    for (const int pickedRow : {1, 2, 3}) {
        SCOPED_TRACE(pickedRow);
        SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, pickedRow);
        QCoreApplication::processEvents();
        const QImage picture = target()->grab().toImage();
        for (int c = 0; c < 3; ++c) {
            const QRect cell = grid.GridWidget()->CellRect(pickedRow, c);
            // Two pixels are cut off each side to keep cell borders out of the measurement. The
            // limit 4.5 is the contrast WCAG level AA asks for normal-size text.
            EXPECT_GE(drawnContrast(picture, cell.adjusted(2, 2, -2, -2)), 4.5) << "column " << c;
        }
    }
}

namespace {

// The rows of `area` that hold text (pixels clearly darker than the white ground), top and bottom; (-1, -1) for none.
std::pair<int, int> inkRows(const QImage& picture, const QRect& area)
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The grey used for cell text has a level of 96 and counts as ink, while white at 255
            // does not.
            if (qGray(picture.pixel(x, y)) < 160) {
                // The top is set once and the bottom moves down with each inked row. One dark
                // pixel settles a row, hence the break.
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

} // namespace

TEST_F(AdvancedGridExTest, TextsTheirCellCannotHoldReadOnOneLineAndWholeOnHover)
{
    // A catalogue's name column, 45-pixel rows, 16-pixel text: one line, two lines, and forty characters (three
    // lines, more than the row holds).
    buildPickList({{"药品名", 240, 1}});
    const Text forty("长白山野生人参切片特级精选道地药材礼盒装复方丹参滴丸薄膜衣组合装五百克每袋装加量");
    refill({{Text("黄芪")}, {Text("复方丹参滴丸薄膜衣特级精选道地药材礼盒装")}, {forty}});
    QCoreApplication::processEvents();
    const QImage picture = target()->grab().toImage();
    const int line = QFontMetrics(ExuiFont::Make("微软雅黑", 16)).height();
    // At about 16 pixels a character, 240 pixels hold at most 15. Two characters take one line and
    // twenty take two, while forty need three, which 45 pixels cannot hold; that name is shown on
    // one line and gets the tip.
    const struct
    {
        int row;
        bool wrapped;
        bool tip;
    } cases[] = {{1, false, false}, {2, true, false}, {3, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QRect cell = grid.GridWidget()->CellRect(c.row, 0);
        const auto [top, bottom] = inkRows(picture, cell);
        // Without ink both values are -1 and the checks below would mean nothing, so this one
        // stops the test.
        ASSERT_GE(top, 0);
        // Inside the row, on one line or on two; never a line cut at the row's top or foot.
        EXPECT_GT(top, cell.top());
        EXPECT_LT(bottom, cell.bottom());
        // One line of ink fits in the font's line height plus 2 pixels of slack. With a line
        // height of 21, for example, anything above 23 counts as wrapped.
        EXPECT_EQ(bottom - top + 1 > line + 2, c.wrapped) << "ink from " << top << " to " << bottom;
        // The start of the name is what the row shows.
        EXPECT_GT(drawnContrast(picture, QRect(cell.left(), cell.top(), 24, cell.height())), 4.5);

        const QPoint at = cell.center();
        // Sending the help event directly avoids waiting for the hover delay. sendEvent returns
        // once it is handled, so the tip can be checked straight away.
        QHelpEvent help(QEvent::ToolTip, at, target()->mapToGlobal(at));
        QCoreApplication::sendEvent(target(), &help);
        EXPECT_EQ(QToolTip::isVisible(), c.tip);
        if (c.tip) {
            // Only containment is checked, so the tip may add wrapping or other text around the
            // name.
            EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf16(forty.Units().data(), forty.Length())));
        }
        QToolTip::hideText();
        // The tooltip is shared by the whole application and hideText may take a moment, so a tip
        // still showing would spoil the next check.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }
}
