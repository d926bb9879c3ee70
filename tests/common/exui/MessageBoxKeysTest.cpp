#include "common/exui/MessageBoxKeys.h"

#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/PictureBoxEx.h"
#include "support/ui/ExuiTestDriver.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The keys of the in-window message boxes: a box takes the focus when it opens and gives it back when it closes,
// Tab stays in it, Enter presses its first button only while the focus is in it and never deletes, Escape closes.

namespace {

const char* const kLayout = R"({"window": "boxes", "controls": [
  {"kind": "WindowBoxEx", "name": "提示窗口", "rect": [0, 0, 640, 480]},
  {"kind": "GroupBoxEx", "name": "分组框EX_页面", "parent": "提示窗口", "rect": [0, 0, 640, 480]},
  {"kind": "EditBoxEx", "name": "编辑框EX_收件人", "parent": "分组框EX_页面", "rect": [10, 10, 200, 30]},
  {"kind": "FilterPanelEx", "name": "滤镜EX_遮挡", "parent": "分组框EX_页面", "rect": [0, 0, 640, 480],
   "visible": false},
  {"kind": "GroupBoxEx", "name": "信息框_发药提示", "parent": "分组框EX_页面", "rect": [150, 100, 330, 210],
   "visible": false},
  {"kind": "ButtonEx", "name": "按钮EX_确认发药", "parent": "信息框_发药提示", "rect": [20, 150, 130, 40],
   "text": "确认发药"},
  {"kind": "ButtonEx", "name": "按钮EX_取消发药", "parent": "信息框_发药提示", "rect": [180, 150, 130, 40],
   "text": "取消"},
  {"kind": "GroupBoxEx", "name": "信息框_删除套餐", "parent": "分组框EX_页面", "rect": [150, 100, 330, 120],
   "visible": false},
  {"kind": "ButtonEx", "name": "按钮EX_确认删除套餐", "parent": "信息框_删除套餐", "rect": [20, 60, 130, 40],
   "text": "确认删除"},
  {"kind": "ButtonEx", "name": "按钮EX_取消删除套餐", "parent": "信息框_删除套餐", "rect": [180, 60, 130, 40],
   "text": "取消"},
  {"kind": "GroupBoxEx", "name": "信息框_结算", "parent": "分组框EX_页面", "rect": [100, 50, 400, 300],
   "visible": false},
  {"kind": "PictureBoxEx", "name": "图片框EX_关闭结算", "parent": "信息框_结算", "rect": [370, 5, 20, 20]},
  {"kind": "EditBoxEx", "name": "编辑框EX_实收金额", "parent": "信息框_结算", "rect": [20, 60, 200, 30]},
  {"kind": "ButtonEx", "name": "按钮EX_完成结算", "parent": "信息框_结算", "rect": [20, 240, 130, 40],
   "text": "完成收费"}
]})";

struct BoxWindow : ExuiWindow
{
    EditBoxEx recipient;
    FilterPanelEx cover;
    GroupBoxEx confirmBox;
    ButtonEx confirmButton;
    ButtonEx cancelButton;
    GroupBoxEx deleteBox;
    ButtonEx deleteButton;
    ButtonEx keepButton;
    GroupBoxEx formBox;
    PictureBoxEx formClose;
    EditBoxEx receivedEdit;
    ButtonEx settleButton;

    BoxWindow()
    {
        AddMember(recipient, "编辑框EX_收件人");
        AddMember(cover, "滤镜EX_遮挡");
        AddMember(confirmBox, "信息框_发药提示");
        AddMember(confirmButton, "按钮EX_确认发药");
        AddMember(cancelButton, "按钮EX_取消发药");
        AddMember(deleteBox, "信息框_删除套餐");
        AddMember(deleteButton, "按钮EX_确认删除套餐");
        AddMember(keepButton, "按钮EX_取消删除套餐");
        AddMember(formBox, "信息框_结算");
        AddMember(formClose, "图片框EX_关闭结算");
        AddMember(receivedEdit, "编辑框EX_实收金额");
        AddMember(settleButton, "按钮EX_完成结算");
    }
};

class MessageBoxKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(ExuiTestDriver::BuildFromJson(window, kLayout, &error)) << error.ToUtf8();
        // As the main window wires its boxes: a press hides the box, as each box's buttons do.
        keys = std::make_unique<MessageBoxKeys>(window, Text("信息框_"), [this](ExuiControl& control) {
            pressed.push_back(control.LayoutName().ToUtf8());
            for (GroupBoxEx* box : {&window.confirmBox, &window.deleteBox, &window.formBox}) {
                if (box->Widget()->isAncestorOf(control.Widget())) {
                    box->SetVisual(false);
                    window.cover.SetVisual(false);
                }
            }
        });
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
        window.recipient.SetFocus();
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return focus() == window.recipient.Widget(); }));
    }

    void open(GroupBoxEx& box)
    {
        window.cover.SetVisual(true);
        box.SetVisual(true);
    }

    QWidget* focus() const { return window.TopWidget()->focusWidget(); }
    // A key to the widget that has the window's focus, as the window system delivers a person's key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus() != nullptr ? focus() : window.TopWidget(), key, modifiers);
    }

    BoxWindow window;
    std::unique_ptr<MessageBoxKeys> keys;
    std::vector<std::string> pressed;
};

} // namespace

TEST_F(MessageBoxKeysTest, ABoxTakesTheFocusSoTypingNeverReachesTheFormUnderIt)
{
    window.recipient.SetAttribute(EditBoxEx::kText, ExuiValue(Text("李建国")));
    open(window.confirmBox);
    EXPECT_EQ(focus(), window.confirmBox.Widget());
    QTest::keyClicks(focus(), "xy");
    press(Qt::Key_Space);
    EXPECT_EQ(window.recipient.GetAttribute(EditBoxEx::kText).ToText(), Text("李建国"));
    EXPECT_TRUE(pressed.empty());

    // Tab goes round the box's own buttons and never down to the form.
    for (int i = 0; i < 4; ++i) {
        press(i % 2 == 0 ? Qt::Key_Tab : Qt::Key_Backtab);
        ASSERT_NE(focus(), nullptr);
        EXPECT_TRUE(window.confirmBox.Widget()->isAncestorOf(focus())) << focus()->objectName().toStdString();
    }

    // Closed, it gives the focus back to where the person was typing.
    window.confirmBox.SetVisual(false);
    EXPECT_EQ(focus(), window.recipient.Widget());
}

TEST_F(MessageBoxKeysTest, EnterAndEscapeAnswerTheBoxThatHasTheFocus)
{
    struct Case
    {
        const char* what;
        GroupBoxEx* box;
        std::vector<Qt::Key> keys;
        std::vector<std::string> pressed;
    };
    const std::vector<Case> cases{
        {"Enter confirms", &window.confirmBox, {Qt::Key_Return}, {"按钮EX_确认发药"}},
        {"keypad Enter confirms", &window.confirmBox, {Qt::Key_Enter}, {"按钮EX_确认发药"}},
        {"Enter on the button tabbed to",
         &window.confirmBox,
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
         {"按钮EX_取消发药"}},
        {"Escape cancels", &window.confirmBox, {Qt::Key_Escape}, {"按钮EX_取消发药"}},
        {"Enter never deletes", &window.deleteBox, {Qt::Key_Return}, {"按钮EX_取消删除套餐"}},
        {"not even on the delete button", &window.deleteBox, {Qt::Key_Tab, Qt::Key_Return}, {"按钮EX_取消删除套餐"}},
        {"Escape keeps the package", &window.deleteBox, {Qt::Key_Escape}, {"按钮EX_取消删除套餐"}},
        // A box with boxes to type in keeps Enter for them; Escape is its close picture.
        {"Enter stays in the form", &window.formBox, {Qt::Key_Return}, {}},
        {"Escape closes the form", &window.formBox, {Qt::Key_Escape}, {"图片框EX_关闭结算"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressed.clear();
        open(*c.box);
        if (c.box == &window.formBox) {
            window.receivedEdit.SetFocus();
        }
        for (const Qt::Key key : c.keys) {
            press(key);
        }
        EXPECT_EQ(pressed, c.pressed);
        c.box->SetVisual(false);
        window.cover.SetVisual(false);
    }
}

// Where the person has put the focus outside the open box (a box without a cover over the form), Enter is the
// form's: it presses nothing in the box.
TEST_F(MessageBoxKeysTest, EnterOutsideTheOpenBoxIsNotTheBoxs)
{
    window.confirmBox.SetVisual(true);
    ASSERT_EQ(focus(), window.confirmBox.Widget());
    window.recipient.SetFocus();
    ASSERT_EQ(focus(), window.recipient.Widget());
    press(Qt::Key_Return);
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(window.confirmBox.GetVisual());
    // Escape still closes it.
    press(Qt::Key_Escape);
    EXPECT_EQ(pressed, std::vector<std::string>{"按钮EX_取消发药"});
    EXPECT_EQ(focus(), window.recipient.Widget());
}
