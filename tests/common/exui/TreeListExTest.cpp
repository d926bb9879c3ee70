/*
 * Drives a tree list through its free operation functions and through simulated mouse events, then
 * reads the outcome back through GridInspector. The fixture gives each of its tests a shown
 * window, an empty tree and a recorder for the tree's selection and double-click events. Rows form
 * one flat list addressed by index; a row's level decides which rows are its children, and its
 * height decides how much room it takes. A detail row is therefore opened and closed by changing
 * its size alone.
 */
#include "common/exui/TreeListEx.h"

#include "common/exui/ExuiFactory.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/ListEventRecorder.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kBlue = 0xFF0088FFu;

class TreeListExTest : public ::testing::Test
{
protected:
    // The window comes first because the tree is created inside it, and it must be exposed before
    // a test sends mouse events or counts paints. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 700);
        tree.Create(m_window.get(), "树形列表框EX_测试");
        tree.SetRect(0, 0, 400, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        events.Attach(tree, TreeListEx::kOwnItemSelected, TreeListEx::kOwnItemDoubleClicked);
    }

    // Gives a point inside the row for mouse events. A row without room has none: the test is then
    // marked as failed and goes on with (0, 0) instead of reading an empty optional.
    QPoint itemPoint(int index)
    {
        const std::optional<QPoint> at = GridInspector::ItemPoint(tree, index);
        EXPECT_TRUE(at.has_value());
        return at.value_or(QPoint());
    }

    ListEventRecorder events;
    TreeListEx tree;
    // Declared last, so it is destroyed first, while the tree and the recorder still exist.
    std::unique_ptr<QWidget> m_window;
};

} // namespace

TEST_F(TreeListExTest, NavigationItemsAreChosenByClickAndSetByAttribute)
{
    const char* const captions[] = {"诊 所 管 理", "诊 疗 项 目", "患 者 设 置", "收 费 设 置"};
    SetAttribute_TreeListEx(tree, TreeListEx::kAttributeFont, ExuiFont::Descriptor("微软雅黑", 16));
    SetAttribute_TreeListEx(tree, TreeListEx::kAttributeDisplayStyle, 1);
    for (int i = 0; i < 4; ++i) {
        // Index -1 appends, and the call returns the new row's index, here 0 to 3.
        EXPECT_EQ(InsertItem_TreeListEx(tree, -1, ExuiValue(Text(captions[i])), kGrey, 100, 70), i);
    }
    EXPECT_EQ(tree.Widget()->font().pixelSize(), 16);
    EXPECT_EQ(GridInspector::ItemCaption(tree, 2), Text("患 者 设 置"));
    EXPECT_EQ(GridInspector::ItemColour(tree, 2), kGrey);
    EXPECT_EQ(GetItemSize_TreeListEx(tree, 3), 70);

    QTest::mouseClick(GridInspector::MouseTarget(tree), Qt::LeftButton, {}, itemPoint(2));
    ASSERT_EQ(events.selected.size(), 1u);
    // The tree's own events are numbered after the common ones, so the recorded number is kCount
    // plus the own number.
    EXPECT_EQ(events.selected[0].eventNumber, ExuiCommonEvent::kCount + TreeListEx::kOwnItemSelected);
    // The first value is the row that was hit, the last one the code for a pick on an item.
    EXPECT_EQ(events.selected[0].values, (std::array<int32_t, 4>{2, 0, 0, TreeListEx::kItemPickCode}));
    EXPECT_EQ(GetAttribute_TreeListEx(tree, TreeListEx::kAttributeCurrentItem).ToInt(), 2);

    SetAttribute_TreeListEx(tree, TreeListEx::kAttributeCurrentItem, 0);
    EXPECT_EQ(GridInspector::CurrentItem(tree), 0);
    EXPECT_EQ(events.selected.size(), 1u); // set by the code: no event
}

TEST_F(TreeListExTest, VisitHistoryOpensDetailItemsByTheirSize)
{
    const ByteBuffer font = ExuiFont::Descriptor("微软雅黑", 16);
    // Two less than the control's width of 400. The elements are placed back from this edge:
    // element 0 covers 0 to 158, element 1 168 to 228, element 2 238 to 368 and element 3 368 to
    // 398.
    const int width = 398;
    // The rebuild runs under one redraw lock, so no half-filled row is painted; the lock is
    // counted and needs its matching unlock.
    ControlLockUpdate(tree);
    DeleteItem_TreeListEx(tree, -1, 0);
    // Returns the index of the first new element, so the four are 0 to 3 and the next one added
    // becomes 4.
    EXPECT_EQ(ControlInsertElement(tree, 0, 0, 4), 0);
    ControlSetElementAttribute_Text(tree, 0, 0, 0, 5, width - 240, 30, font, 1);
    ControlSetElementAttribute_Text(tree, 0, 1, width - 230, 5, 60, 30, font, 1);
    ControlSetElementAttribute_Text(tree, 0, 2, width - 160, 5, 130, 30, font, 4);
    ControlSetElementAttribute_Imsge(tree, 0, 3, width - 30, 5, 30, 30);
    // Each visit adds a pair of rows: a summary 40 high and a detail of height 0. The first visit
    // gets rows 0 and 1, the second rows 2 and 3.
    for (int visit = 0; visit < 2; ++visit) {
        const int32_t summary = InsertItem_TreeListEx(tree, -1, ExuiValue(Text()), kGrey, width, 40);
        ControlSetElementData_Text(tree, kCellElement, summary, 0, 0, 0, 1, 0, visit == 0 ? "感冒" : "胃痛", kBlue);
        ControlSetElementData_Text(tree, kCellElement, summary, 0, 1, 0, 1, 0, "王医生", kGrey);
        InsertItem_TreeListEx(tree, -1, ExuiValue(Text()), kGrey, width, 0);
    }
    ControlUnlockUpdate(tree);
    ASSERT_EQ(GridInspector::ItemCount(tree), 4);
    EXPECT_EQ(GetItemSize_TreeListEx(tree, 1), 0);
    EXPECT_FALSE(GridInspector::ItemPoint(tree, 1).has_value()); // a closed detail takes no room

    // Double-clicking the second visit's summary; the reply then draws its detail.
    QTest::mouseDClick(GridInspector::MouseTarget(tree), Qt::LeftButton, {}, itemPoint(2));
    ASSERT_EQ(events.doubleClicks.size(), 1u);
    EXPECT_EQ(events.doubleClicks[0].values, (std::array<int32_t, 4>{2, 0, 0, TreeListEx::kItemPickCode}));

    ControlLockUpdate(tree);
    // Position -1 appends the element after the four existing ones.
    const int32_t header = ControlInsertElement(tree, 0, -1, 1);
    EXPECT_EQ(header, 4);
    ControlSetElementAttribute_Text(tree, 0, header, 5, 5, width, 30, font, 1);
    // The element's place was set without naming a row, but its text is stored for row 3 only, so
    // the other rows show nothing there.
    ControlSetElementData_Text(tree, kCellElement, 3, 0, header, 0, 1, 0, "[病历信息]", kGrey);
    SetItemSize_TreeListEx(tree, 3, 250);
    ControlUnlockUpdate(tree);
    SetItemSelected_TreeListEx(tree, 2, 1);

    EXPECT_EQ(GetItemSize_TreeListEx(tree, 3), 250);
    EXPECT_EQ(GridInspector::CurrentItem(tree), 2);
    EXPECT_EQ(ControlGetElementData_Text(tree, kCellElement, 3, 0, header, 4), Text("[病历信息]"));
    EXPECT_EQ(ControlGetElementData_Text(tree, kCellElement, 2, 0, header, 4), Text()); // only the detail has it
    EXPECT_EQ(GridInspector::ElementText(tree, 2, 0), Text("胃痛"));
    EXPECT_EQ(GridInspector::ElementColour(tree, 2, 0), kBlue);

    // Closing it again and rebuilding the tree.
    SetItemSize_TreeListEx(tree, 3, 0);
    EXPECT_EQ(GetItemSize_TreeListEx(tree, 3), 0);
    DeleteItem_TreeListEx(tree, -1, 0);
    EXPECT_EQ(GridInspector::ItemCount(tree), 0);
    // Clearing the rows also drops the current item, which was row 2 until now.
    EXPECT_EQ(GridInspector::CurrentItem(tree), -1);
}

TEST_F(TreeListExTest, DoubleClickOpensAndClosesAnItemWithChildren)
{
    // A row's children are the rows after it with a deeper level, up to the next row at its own
    // level or above. Row 0 thus owns rows 1 to 3, and row 4 is its sibling.
    const int levels[] = {0, 1, 2, 1, 0};
    for (const int level : levels) {
        InsertItem_TreeListEx(tree, -1, ExuiValue(Text("项目")), kGrey, 0, 40, level);
    }
    QTest::mouseDClick(GridInspector::MouseTarget(tree), Qt::LeftButton, {}, itemPoint(0));
    EXPECT_FALSE(GridInspector::IsItemExpanded(tree, 0));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(GridInspector::IsItemShown(tree, i));
    }
    EXPECT_TRUE(GridInspector::IsItemShown(tree, 4));
    // The item below the closed one now sits right under it.
    QTest::mouseClick(GridInspector::MouseTarget(tree), Qt::LeftButton, {}, QPoint(50, 60));
    // Rows are 40 high, so y 60 lies in the second visible slot, 40 to 80, which row 4 takes once
    // rows 1 to 3 are hidden. Only the last selection is checked, so whatever the double click
    // recorded does not matter.
    ASSERT_FALSE(events.selected.empty());
    EXPECT_EQ(events.selected.back().values[0], 4);

    QTest::mouseDClick(GridInspector::MouseTarget(tree), Qt::LeftButton, {}, itemPoint(0));
    EXPECT_TRUE(GridInspector::IsItemShown(tree, 2));
    EXPECT_EQ(GridInspector::ItemLevel(tree, 2), 2);
}

TEST_F(TreeListExTest, RedrawLockIsCountedAndNeverGoesBelowZero)
{
    InsertItem_TreeListEx(tree, -1, ExuiValue(Text("诊 所 管 理")), kGrey, 0, 70);
    // Lets pending events run before the lock, so that a repaint still due for the first row is
    // less likely to blur the count below.
    QTest::qWait(0);
    ControlLockUpdate(tree);
    ControlLockUpdate(tree);
    const int paints = GridInspector::PaintCount(tree);
    InsertItem_TreeListEx(tree, -1, ExuiValue(Text("诊 疗 项 目")), kGrey, 0, 70);
    // Two locks minus one unlock leaves one, so processing events must not paint the new row yet.
    ControlUnlockUpdate(tree);
    QCoreApplication::processEvents();
    EXPECT_EQ(GridInspector::PaintCount(tree), paints);
    ControlUnlockUpdate(tree);
    // One unlock more than there were locks: the count has to stop at 0, since at -1 the next lock
    // would only bring it back to 0 and hold nothing.
    ControlUnlockUpdate(tree);
    EXPECT_EQ(tree.LockCount(), 0);
    // The paint held back by the lock comes later through the event loop, hence the wait of up to
    // two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridInspector::PaintCount(tree) > paints; }, 2000));
}

TEST(ListKinds, LayoutsCreateBothListKindsThroughTheFactory)
{
    for (const ControlType type : {ControlType::AdvancedGridEx, ControlType::TreeListEx}) {
        SCOPED_TRACE(ControlTypeName(type).ToUtf8());
        const std::unique_ptr<ExuiControl> control = ExuiFactory::Create(type);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Type(), type);
    }
}
