/*
 * Builds one window of nested layers from a JSON layout, shows some of them, sets the focus and
 * sends a key, then compares the names of the clicked controls and which layers are still visible.
 * The fixture binds a handler to the buttons and pictures that logs the click and, for a close
 * control, hides its parent. The window and the log last for a whole test, so a loop over cases
 * has to reset what the next case relies on. Tests about typing also set an answerer for the
 * message box and take it away at the end.
 */
#include "common/exui/EscapeKeys.h"

#include "common/EventTarget.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CalendarBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/MessageBox.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/WindowBoxEx.h"
#include "support/ui/ExuiTestDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Escape closes the open layer around the focus as its close control does, wherever the focus is inside it (a list,
// a box, a button); a layer open inside it goes first, an open combo list keeps the key; Enter presses a focused
// button. Before Escape drops typing a form holds, it asks.

namespace {

// The four layers the tests open start with "visible": false. The close controls differ on
// purpose: the form has both a picture and a button named 关闭, the page's list has a picture, the
// calendar has a button that says 关闭 only in its text, and 高级表格EX_表单_药品表 has none. The page itself
// carries 图片框EX_关闭_大图, which no test expects to be pressed.
const char* const kLayout = R"({"window": "layers", "controls": [
  {"kind": "WindowBoxEx", "name": "层窗口", "rect": [0, 0, 900, 640]},
  {"kind": "GroupBoxEx", "name": "分组框EX_页面", "parent": "层窗口", "rect": [0, 0, 900, 640]},
  {"kind": "EditBoxEx", "name": "编辑框EX_搜索", "parent": "分组框EX_页面", "rect": [10, 10, 200, 30]},
  {"kind": "AdvancedGridEx", "name": "高级表格EX_名单", "parent": "分组框EX_页面", "rect": [10, 50, 200, 200]},
  {"kind": "PictureBoxEx", "name": "图片框EX_关闭_大图", "parent": "分组框EX_页面", "rect": [860, 10, 20, 20]},
  {"kind": "AdvancedGridEx", "name": "高级表格EX_搜索表", "parent": "分组框EX_页面", "rect": [10, 40, 200, 150],
   "visible": false},
  {"kind": "PictureBoxEx", "name": "图片框EX_关闭_搜索表", "parent": "高级表格EX_搜索表", "rect": [180, 0, 20, 20]},
  {"kind": "GroupBoxEx", "name": "分组框EX_表单窗口", "parent": "分组框EX_页面", "rect": [250, 20, 620, 560],
   "visible": false},
  {"kind": "PictureBoxEx", "name": "图片框EX_表单_关闭窗口", "parent": "分组框EX_表单窗口", "rect": [590, 5, 20, 20]},
  {"kind": "EditBoxEx", "name": "编辑框EX_表单_名称", "parent": "分组框EX_表单窗口", "rect": [10, 40, 200, 30]},
  {"kind": "EditBoxEx", "name": "编辑框EX_表单_搜索药品", "parent": "分组框EX_表单窗口", "rect": [400, 40, 150, 30]},
  {"kind": "ComboBoxEx", "name": "组合框EX_表单_类型", "parent": "分组框EX_表单窗口", "rect": [220, 40, 150, 30],
   "items": ["饮片", "颗粒"]},
  {"kind": "AdvancedGridEx", "name": "高级表格EX_表单_明细", "parent": "分组框EX_表单窗口", "rect": [10, 80, 360, 200]},
  {"kind": "ButtonEx", "name": "按钮EX_表单_保存", "parent": "分组框EX_表单窗口", "rect": [10, 500, 100, 40],
   "text": "保存"},
  {"kind": "ButtonEx", "name": "按钮EX_表单_关闭窗口", "parent": "分组框EX_表单窗口", "rect": [120, 500, 100, 40],
   "text": "关 闭"},
  {"kind": "AdvancedGridEx", "name": "高级表格EX_表单_药品表", "parent": "分组框EX_表单窗口", "rect": [10, 70, 200, 150],
   "visible": false},
  {"kind": "CalendarBoxEx", "name": "日历框EX_表单_时间", "parent": "分组框EX_表单窗口", "rect": [220, 80, 390, 285],
   "visible": false},
  {"kind": "ButtonEx", "name": "按钮EX_表单_选时间", "parent": "日历框EX_表单_时间", "rect": [320, 250, 64, 30],
   "text": "关闭"}
]})";

// Has members for the controls the tests address directly; the others in the layout are reached
// through Find or the loop over Controls.
struct LayerWindow : ExuiWindow
{
    EditBoxEx searchEdit;
    AdvancedGridEx nameList;
    AdvancedGridEx pickList;
    GroupBoxEx form;
    EditBoxEx nameEdit;
    ComboBoxEx kindCombo;
    AdvancedGridEx detailGrid;
    ButtonEx saveButton;
    AdvancedGridEx drugPickList;
    CalendarBoxEx calendar;

    // Runs when the fixture is constructed, so the members are registered before SetUp builds the
    // layout. The names are spelled exactly as in kLayout.
    LayerWindow()
    {
        AddMember(searchEdit, "编辑框EX_搜索");
        AddMember(nameList, "高级表格EX_名单");
        AddMember(pickList, "高级表格EX_搜索表");
        AddMember(form, "分组框EX_表单窗口");
        AddMember(nameEdit, "编辑框EX_表单_名称");
        AddMember(kindCombo, "组合框EX_表单_类型");
        AddMember(detailGrid, "高级表格EX_表单_明细");
        AddMember(saveButton, "按钮EX_表单_保存");
        AddMember(drugPickList, "高级表格EX_表单_药品表");
        AddMember(calendar, "日历框EX_表单_时间");
    }
};

class EscapeKeysTest : public ::testing::Test
{
protected:
    // The fixture itself is the target, which is why the click handler can cast its first argument
    // back to EscapeKeysTest.
    EscapeKeysTest()
        : holder(EventTarget::Create(this))
    {}
    // The handlers reach the fixture through a plain pointer. The body of a destructor runs before
    // the members go, so the target is closed while window and pressed still exist.
    ~EscapeKeysTest() override { holder->CloseForOwnerDestruction(); }

    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(ExuiTestDriver::BuildFromJson(window, kLayout, &error)) << error.ToUtf8();
        // As a page binds them: each click is noted, and a close hides what holds it.
        for (ExuiControl* control : window.Controls()) {
            // Edit boxes, lists, the combo and the layers get no handler, so a name in the log is
            // always that of a button or a picture.
            if (control->Type() != ControlType::ButtonEx && control->Type() != ControlType::PictureBoxEx) {
                continue;
            }
            // The lambda captures nothing; all it needs comes in through target and sender.
            control->BindCommon(
                ExuiCommonEvent::kClick,
                [](void* target, void* sender, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t) {
                    auto* self = static_cast<EscapeKeysTest*>(target);
                    auto* clicked = static_cast<ExuiControl*>(sender);
                    self->pressed.push_back(clicked->LayoutName().ToUtf8());
                    // The calendar's button has no 关闭 in its name and is recognised by identity
                    // instead. Hiding the parent closes the layer: 图片框EX_关闭_搜索表 sits in
                    // 高级表格EX_搜索表, so that list disappears. The save button matches neither test
                    // and is only logged.
                    if (clicked->LayoutName().Contains(Text("关闭")) || clicked == self->calendarClose()) {
                        clicked->Widget()->parentWidget()->hide();
                    }
                    return 0;
                },
                holder);
        }
    }

    ExuiControl* calendarClose() const { return window.Find(Text("按钮EX_表单_选时间")); }
    // Has to come before focusOn, since a widget gets the keyboard focus only in an active window.
    bool show() { return ExuiTestDriver::ShowAndActivate(window.TopWidget()); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // A key to the widget that has the focus, as the window system delivers a person's key.
    void press(Qt::Key key)
    {
        // With no focus widget the key goes to the top window. The empty wait after it lets events
        // posted by the key run before the test looks at the result.
        QTest::keyClick(focus() != nullptr ? focus() : window.TopWidget(), key);
        QTest::qWait(0);
    }
    // The focus may land on a widget inside the control, so a descendant counts too. A wait that
    // fails ends this helper with a fatal failure but does not return from the calling test.
    void focusOn(ExuiControl& control)
    {
        control.SetFocus();
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] {
            return focus() != nullptr && (focus() == control.Widget() || control.Widget()->isAncestorOf(focus()));
        })) << control.LayoutName().ToUtf8();
    }

    LayerWindow window;
    EventTarget* holder;
    // Layout names of the clicked controls, oldest first.
    std::vector<std::string> pressed;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(EscapeKeysTest, EscapeClosesTheOpenLayerWhereverTheFocusIsInsideIt)
{
    // One Escape with the given layers open and the given focus. The expected log is compared
    // whole, so a second close pressed by the same key fails the case too.
    struct Case
    {
        const char* what;
        std::vector<ExuiControl*> open;
        ExuiControl* focused;
        Names pressed;
        // What stays open afterwards.
        std::vector<ExuiControl*> stays;
    };
    ExuiControl& form = window.form;
    // In "the calendar goes before its form" the focus is in the form's name box, outside the
    // calendar, yet the calendar's button is pressed and the form stays. The pick list in the form
    // expects an empty log and is not among those that stay: having no close control, it is hidden
    // without a click. The last case expects an empty log because the page's own close picture
    // must be left alone.
    const std::vector<Case> cases{
        {"in a box of the form", {&form}, &window.nameEdit, {"图片框EX_表单_关闭窗口"}, {}},
        {"in a list of the form", {&form}, &window.detailGrid, {"图片框EX_表单_关闭窗口"}, {}},
        {"in a combo of the form", {&form}, &window.kindCombo, {"图片框EX_表单_关闭窗口"}, {}},
        {"on a button of the form", {&form}, &window.saveButton, {"图片框EX_表单_关闭窗口"}, {}},
        {"in the calendar over the form", {&form, &window.calendar}, &window.calendar, {"按钮EX_表单_选时间"}, {&form}},
        {"the calendar goes before its form",
         {&form, &window.calendar},
         &window.nameEdit,
         {"按钮EX_表单_选时间"},
         {&form}},
        {"a pick list in the form goes first", {&form, &window.drugPickList}, &window.nameEdit, {}, {&form}},
        {"a pick list of the page, from its edit box",
         {&window.pickList},
         &window.searchEdit,
         {"图片框EX_关闭_搜索表"},
         {}},
        {"a pick list of the page, from itself", {&window.pickList}, &window.pickList, {"图片框EX_关闭_搜索表"}, {}},
        {"nothing open: the page keeps its close picture", {}, &window.nameList, {}, {}},
    };
    ASSERT_TRUE(show());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressed.clear();
        for (ExuiControl* layer : c.open) {
            // Shown before the focus is set, because a widget in a hidden layer cannot receive it.
            layer->SetVisual(true);
        }
        focusOn(*c.focused);
        press(Qt::Key_Escape);
        EXPECT_EQ(pressed, c.pressed);
        for (ExuiControl* layer : c.open) {
            const bool stays = std::find(c.stays.begin(), c.stays.end(), layer) != c.stays.end();
            EXPECT_EQ(layer->GetVisual(), stays) << layer->LayoutName().ToUtf8();
            // Hidden whatever the result was, so the next case starts with no layer open.
            layer->SetVisual(false);
        }
        // This window is not modal, so Escape leaves it open even when no layer was there to take
        // the key.
        EXPECT_TRUE(window.TopWidget()->isVisible());
    }
}

// While the list is open it is a popup window of its own, and closing it must not reach the form
// behind it.
TEST_F(EscapeKeysTest, AnOpenComboListTakesEscapeBeforeItsForm)
{
    ASSERT_TRUE(show());
    window.form.SetVisual(true);
    focusOn(window.kindCombo);
    auto* combo = static_cast<QComboBox*>(window.kindCombo.Widget());
    combo->showPopup();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    // Sent to the popup rather than through press, which would pick the focus widget; Qt gives
    // keys to an open popup first.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !combo->view()->isVisible(); }));
    EXPECT_TRUE(window.form.GetVisual());
    EXPECT_TRUE(pressed.empty());
    // The next Escape is the form's.
    focusOn(window.kindCombo);
    // With the list gone, the same key from the same combo now closes the form.
    press(Qt::Key_Escape);
    EXPECT_EQ(pressed, Names{"图片框EX_表单_关闭窗口"});
}

// Three Escapes from a list that lies in neither layer close the form, then the page's list, then
// the window. The log is not cleared in between, so the second check sees both names in order.
TEST_F(EscapeKeysTest, AModalWindowClosesItsOpenLayerFirstThenItself)
{
    // Set before the window is shown, as Qt does not apply a new modality to a visible window.
    window.TopWidget()->setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(show());
    window.pickList.SetVisual(true);
    window.form.SetVisual(true);
    // From a list of the window, which once kept the key to itself: the layer on top goes first.
    focusOn(window.nameList);
    press(Qt::Key_Escape);
    EXPECT_EQ(pressed, Names{"图片框EX_表单_关闭窗口"});
    focusOn(window.nameList);
    press(Qt::Key_Escape);
    EXPECT_EQ(pressed, (Names{"图片框EX_表单_关闭窗口", "图片框EX_关闭_搜索表"}));
    // The second Escape was used up by the last layer, so the window must still exist here.
    EXPECT_FALSE(window.Box()->IsDestroyed());
    focusOn(window.nameList);
    press(Qt::Key_Escape);
    // Waited for, so the window need not be destroyed within the key press itself.
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return window.Box()->IsDestroyed(); }));
}

TEST_F(EscapeKeysTest, EnterPressesTheFocusedButtonOnly)
{
    ASSERT_TRUE(show());
    window.form.SetVisual(true);
    // Return is the main key and Enter the one on the keypad. The handler only logs the save
    // button, so the form stays open for all three keys.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        pressed.clear();
        focusOn(window.saveButton);
        press(key);
        EXPECT_EQ(pressed, Names{"按钮EX_表单_保存"});
    }
    // In a box or a list Enter stays theirs: no button is pressed.
    pressed.clear();
    for (ExuiControl* control : std::vector<ExuiControl*>{&window.nameEdit, &window.detailGrid}) {
        focusOn(*control);
        press(Qt::Key_Return);
    }
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(window.form.GetVisual());
}

// Typing a person did in a form since it opened is dropped by Escape only after a question, answered 确定; 取消 keeps
// the form and the typing. A search box's letters, a form opened again and a pick list hold nothing to ask about; a
// form's owner may answer for it.
TEST_F(EscapeKeysTest, EscapeAsksBeforeItDropsTypingAFormHolds)
{
    struct Case
    {
        const char* what;
        // Typed into the form before the key, with the form open.
        const char* typedInto;
        bool reopened;
        bool pickListOpen;
        // The owner's answer, when it gives one: 1 holds typing, 0 none.
        int owner;
        // The button the answerer returns: 0 is 确定 and 1 is 取消. Cases that expect no question but
        // a closed form use 1, so a question asked by mistake would also keep the form open and
        // show up twice.
        int32_t answer;
        bool asked;
        bool closes;
    };
    // With no owner the typing decides: "gc" in the name box asks, the same letters in the search
    // box do not. With an owner its answer wins both ways: 1 asks although nothing was typed, and
    // 0 closes without asking although something was.
    const std::vector<Case> cases{
        {"typed, 取消", "编辑框EX_表单_名称", false, false, -1, 1, true, false},
        {"typed, 确定", "编辑框EX_表单_名称", false, false, -1, 0, true, true},
        {"a search box's letters", "编辑框EX_表单_搜索药品", false, false, -1, 1, false, true},
        {"typed, then the form opened again", "编辑框EX_表单_名称", true, false, -1, 1, false, true},
        {"a pick list over the typing closes alone", "编辑框EX_表单_名称", false, true, -1, 1, false, false},
        {"the owner knows of unsaved entries", nullptr, false, false, 1, 1, true, false},
        {"the owner knows the typing is saved", "编辑框EX_表单_名称", false, false, 0, 1, false, true},
    };
    ASSERT_TRUE(show());
    std::vector<std::string> asked;
    int32_t answer = 1;
    // Takes the place of a person at the message box. It holds references to asked and answer,
    // which is how each case sets its own reply, and it must be removed before these locals go.
    MessageBox::SetTestAnswerer([&](const Text&, const Text& text, const TextArray&) {
        asked.push_back(text.ToUtf8());
        return answer;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressed.clear();
        asked.clear();
        answer = c.answer;
        // An owner of -1 passes an empty function, meaning no answer. It is set in every case so
        // that the answer of the previous one does not carry over.
        window.AnswerUnsavedTyping(
            window.form, c.owner < 0 ? std::function<bool()>() : [&c] { return c.owner == 1; });
        window.form.SetVisual(true);
        if (c.typedInto != nullptr) {
            auto& box = static_cast<EditBoxEx&>(*window.Find(Text(c.typedInto)));
            focusOn(box);
            QTest::keyClicks(box.Widget(), QStringLiteral("gc"));
            // A precondition of the case: unless the box has noted the keys, the checks on the
            // question would prove nothing.
            ASSERT_GT(box.TypedAt(), 0u);
        }
        if (c.reopened) {
            // Hiding and showing makes the typing older than the form's latest opening, so it no
            // longer counts.
            window.form.SetVisual(false);
            window.form.SetVisual(true);
        }
        if (c.pickListOpen) {
            window.drugPickList.SetVisual(true);
        }
        // Escape starts from the name box in all cases, including those that typed into the search
        // box or nowhere.
        focusOn(window.nameEdit);
        press(Qt::Key_Escape);
        EXPECT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (!asked.empty()) {
            EXPECT_EQ(asked.front(), "当前填写的内容尚未保存，确定要关闭吗？");
        }
        EXPECT_EQ(window.form.GetVisual(), !c.closes);
        // Holds for all cases: the pick list was either never shown or is the one layer this
        // Escape closed.
        EXPECT_EQ(window.drugPickList.GetVisual(), false);
        // Only the case answered with 取消 gets here; the typing must survive the refusal.
        if (c.typedInto != nullptr && !c.closes && !c.pickListOpen) {
            EXPECT_EQ(static_cast<EditBoxEx&>(*window.Find(Text(c.typedInto))).GetText(), Text("gc"));
        }
        window.form.SetVisual(false);
        // The text is emptied by the program, so the next case starts from an empty name box.
        window.nameEdit.SetAttribute(EditBoxEx::kText, Text());
    }
    MessageBox::SetTestAnswerer(nullptr);
}

// Here no layer is open when Escape comes, so the question concerns the window as a whole. A
// refusal does not settle it for good: the next Escape asks again, which makes two questions in
// all.
TEST_F(EscapeKeysTest, AModalWindowHoldingTypingAsksBeforeItCloses)
{
    window.TopWidget()->setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(show());
    int32_t answer = 1;
    int asked = 0;
    MessageBox::SetTestAnswerer([&](const Text&, const Text&, const TextArray&) {
        ++asked;
        return answer;
    });
    // Typed into the form, which is closed by its close: the window still holds the typing.
    window.form.SetVisual(true);
    focusOn(window.nameEdit);
    QTest::keyClicks(window.nameEdit.Widget(), QStringLiteral("gc"));
    // Hidden directly and not by Escape, so this step asks nothing and the count is still 0 before
    // the key.
    window.form.SetVisual(false);
    focusOn(window.nameList);
    press(Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.Box()->IsDestroyed());
    answer = 0;
    focusOn(window.nameList);
    press(Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return window.Box()->IsDestroyed(); }));
    MessageBox::SetTestAnswerer(nullptr);
}
