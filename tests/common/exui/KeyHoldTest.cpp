#include "common/exui/KeyHold.h"

#include "EventRecorder.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/Keyboard.h"
#include "support/ui/ExuiTestDriver.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

// A person typing ahead of the screen: an Enter kept while its answer is on its way, and the keys after it, are
// served in their order once the hold ends, each where the focus is by then, and each seen down by its handlers.

namespace {

// Three boxes in a row: a search box, a dose box and the next one.
const char* const kLayout = R"({"window": "typing", "controls": [
  {"kind": "WindowBoxEx", "name": "输入窗口", "rect": [0, 0, 700, 200]},
  {"kind": "GroupBoxEx", "name": "分组框EX_页面", "parent": "输入窗口", "rect": [0, 0, 700, 200]},
  {"kind": "EditBoxEx", "name": "编辑框EX_药名", "parent": "分组框EX_页面", "rect": [10, 10, 200, 30]},
  {"kind": "EditBoxEx", "name": "编辑框EX_剂量", "parent": "分组框EX_页面", "rect": [220, 10, 200, 30]},
  {"kind": "EditBoxEx", "name": "编辑框EX_下一个", "parent": "分组框EX_页面", "rect": [430, 10, 200, 30]}
]})";

struct TypingWindow : ExuiWindow
{
    EditBoxEx nameEdit;
    EditBoxEx recordEdit;
    EditBoxEx answerEdit;

    TypingWindow()
    {
        AddMember(nameEdit, "编辑框EX_药名");
        AddMember(recordEdit, "编辑框EX_剂量");
        AddMember(answerEdit, "编辑框EX_下一个");
    }
};

class KeyHoldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(ExuiTestDriver::BuildFromJson(window, kLayout, &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
        // Enter in the name box is kept while `hold` is asked to keep it; served, it moves on to the record box,
        // as a pick list's Enter moves on to the dose.
        window.nameEdit.BindCommon(
            ExuiCommonEvent::kKeyDown,
            [this](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t vk, int32_t) {
                if (vk != Keyboard::kEnter || !Keyboard::IsDown(vk)) {
                    return 0;
                }
                if (keepNext) {
                    keepNext = false;
                    hold.Hold(Keyboard::kEnter);
                    return 0;
                }
                ++entersServed;
                window.recordEdit.SetFocus();
                return 0;
            },
            recorder.holder);
        window.nameEdit.SetAttribute(EditBoxEx::kText, Text("gc"));
        window.nameEdit.SetFocus();
        ASSERT_TRUE(ExuiTestDriver::WaitFor([this] { return window.nameEdit.Widget()->hasFocus(); }));
    }

    void TearDown() override
    {
        hold.Release();
        ExuiTestDriver::WaitFor([] { return !KeyHold::KeysWait(); });
    }

    static void typeToFocus(const char* keys)
    {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(keys));
    }

    static Text textOf(const EditBoxEx& box) { return box.GetAttribute(EditBoxEx::kText).ToText(); }

    TypingWindow window;
    EventRecorder recorder;
    KeyHold hold;
    bool keepNext = true;
    int entersServed = 0;
};

TEST_F(KeyHoldTest, AKeptEnterAndTheKeysAfterItAreServedInOrderWhereTheFocusGoes)
{
    // The record box passes an Enter on to the answer box, as a search box passes it on to its list: the key passed
    // on is served before the next waiting key.
    window.recordEdit.BindCommon(
        ExuiCommonEvent::kKeyDown,
        [this](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t vk, int32_t) {
            if (vk == Keyboard::kEnter && Keyboard::IsDown(vk)) {
                Keyboard::PressEnter(window.answerEdit);
            }
            return 0;
        },
        recorder.holder);
    window.answerEdit.BindCommon(
        ExuiCommonEvent::kKeyDown,
        [this](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t vk, int32_t) {
            if (vk == Keyboard::kEnter && Keyboard::IsDown(vk)) {
                window.answerEdit.SetFocus();
            }
            return 0;
        },
        recorder.holder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(hold.Holding());
    typeToFocus("1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    typeToFocus("3");
    // Chinese as an input method commits it waits too.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("克"));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    QCoreApplication::processEvents();
    EXPECT_EQ(entersServed, 0);
    EXPECT_EQ(textOf(window.nameEdit), Text("gc")) << "a held key reached the box";
    EXPECT_EQ(textOf(window.recordEdit), Text());
    EXPECT_EQ(textOf(window.answerEdit), Text());
    EXPECT_FALSE(Keyboard::IsDown('1'));

    hold.Release();
    // Not inside the caller: the keys come from the event loop.
    EXPECT_EQ(entersServed, 0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([this] { return textOf(window.answerEdit) == Text("3克"); }))
        << textOf(window.answerEdit).ToUtf8();
    EXPECT_EQ(entersServed, 1);
    EXPECT_EQ(textOf(window.nameEdit), Text("gc"));
    EXPECT_EQ(textOf(window.recordEdit), Text("1"));
    EXPECT_FALSE(KeyHold::KeysWait());
    EXPECT_FALSE(Keyboard::IsDown(Keyboard::kEnter)) << "the kept Enter's release was not served";
    // Keys typed now go straight in.
    typeToFocus("5");
    EXPECT_EQ(textOf(window.answerEdit), Text("3克5"));
}

TEST_F(KeyHoldTest, AHoldBegunByAServedKeyKeepsTheRestWaitingAheadOfNewKeys)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(hold.Holding());
    // A second Enter typed ahead in the name box: served, the first moves to the record box; the second, served
    // there, is kept by a hold of the record box's own.
    KeyHold second;
    bool keptThere = false;
    window.recordEdit.BindCommon(
        ExuiCommonEvent::kKeyDown,
        [&](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t vk, int32_t) {
            if (vk == Keyboard::kEnter && Keyboard::IsDown(vk) && !keptThere) {
                keptThere = true;
                second.Hold(Keyboard::kEnter);
            }
            return 0;
        },
        recorder.holder);
    typeToFocus("1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    typeToFocus("2");
    hold.Release();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return second.Holding(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(window.recordEdit), Text("1")) << "a key after the second hold was served";
    // Typed while the second hold is on: after the "2" that waited before it.
    typeToFocus("3");
    EXPECT_EQ(textOf(window.recordEdit), Text("1"));
    second.Release();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(window.recordEdit) == Text("123"); }))
        << textOf(window.recordEdit).ToUtf8();
}

} // namespace
