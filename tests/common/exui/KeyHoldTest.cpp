#include "common/exui/KeyHold.h"

#include "EventRecorder.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/Keyboard.h"
#include "common/exui/MessageBox.h"
#include "support/ui/ExuiTestDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// A person typing ahead of the screen: an Enter kept while its answer is on its way, and the keys after it, are
// served in their order once the hold ends, each where the focus is by then, and each seen down by its handlers. A
// click, a wheel turn or a window's close made meanwhile waits behind them; a modal box opened by a key served takes
// its own keys, while those still waiting wait for it to close.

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
                if (onServedEnter) {
                    onServedEnter();
                }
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

    QWindow* topWindow() const { return window.TopWidget()->windowHandle(); }
    // Where the box is drawn in the window.
    QPoint inWindow(const EditBoxEx& box) const
    {
        const QWidget* widget = box.Widget();
        return widget->mapTo(window.TopWidget(), widget->rect().center());
    }

    TypingWindow window;
    EventRecorder recorder;
    KeyHold hold;
    bool keepNext = true;
    int entersServed = 0;
    // Runs when the Enter kept in the name box is served, before it moves on to the record box.
    std::function<void()> onServedEnter;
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

TEST_F(KeyHoldTest, AHoldAtMostItsBoundGivesTheKeysBackThereAfterItsWordsAreSaid)
{
    constexpr std::chrono::milliseconds kBound{300};
    KeyHold bounded;
    int told = 0;
    bool keysWaitedWhenTold = false;
    const auto start = std::chrono::steady_clock::now();
    bounded.HoldAtMost(kBound, [&] {
        ++told;
        keysWaitedWhenTold = textOf(window.nameEdit) == Text("gc");
    });
    typeToFocus("x");
    EXPECT_EQ(textOf(window.nameEdit), Text("gc"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(window.nameEdit) == Text("gcx"); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kBound);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(keysWaitedWhenTold) << "the keys came back before the words were said";
    EXPECT_FALSE(bounded.Holding());

    // Released before its bound: nothing is said at the bound, and a hold begun later has a bound of its own.
    bounded.HoldAtMost(kBound, [&] { ++told; });
    bounded.Release();
    EXPECT_FALSE(ExuiTestDriver::WaitFor([&] { return told != 1; }, 2 * static_cast<int>(kBound.count())));
    bounded.HoldAtMost(kBound, [&] { ++told; });
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return !bounded.Holding(); }));
    EXPECT_EQ(told, 2);
}

// Notes what reaches the window: its close, and the texts of the boxes at that moment; the close is refused, so that
// the window stays for the test.
class CloseWatch : public QObject
{
public:
    CloseWatch(QWidget* top, std::function<std::string()> texts)
        : m_texts(std::move(texts))
    {
        top->installEventFilter(this);
    }
    std::vector<std::string> seen;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::Close) {
            return false;
        }
        seen.push_back("close " + m_texts());
        event->ignore();
        return true;
    }

private:
    std::function<std::string()> m_texts;
};

TEST_F(KeyHoldTest, AClickAWheelTurnAndAWindowsCloseWaitBehindTheKeptKeys)
{
    std::vector<std::string> seen;
    const auto texts = [this] { return textOf(window.recordEdit).ToUtf8() + "|" + textOf(window.answerEdit).ToUtf8(); };
    window.recordEdit.BindCommon(
        ExuiCommonEvent::kWheel,
        [&](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t) {
            seen.push_back("wheel " + texts());
            return 0;
        },
        recorder.holder);
    CloseWatch closes(window.TopWidget(), texts);

    // Enter kept, "1" for where it sends the focus, a click on the answer box, "3" for where that sends the focus, the
    // wheel over the record box, and the window closed as the window system closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(hold.Holding());
    typeToFocus("1");
    QTest::mouseClick(topWindow(), Qt::LeftButton, Qt::NoModifier, inWindow(window.answerEdit));
    typeToFocus("3");
    ExuiTestDriver::TurnWheelInWindow(topWindow(), QPointF(inWindow(window.recordEdit)), 1);
    window.TopWidget()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(entersServed, 0);
    EXPECT_TRUE(window.nameEdit.Widget()->hasFocus()) << "the click was served before the keys";
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_TRUE(closes.seen.empty()) << closes.seen.front();
    EXPECT_EQ(textOf(window.answerEdit), Text());

    hold.Release();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !closes.seen.empty(); }));
    EXPECT_EQ(entersServed, 1);
    EXPECT_EQ(textOf(window.recordEdit), Text("1"));
    EXPECT_EQ(textOf(window.answerEdit), Text("3"));
    EXPECT_TRUE(window.answerEdit.Widget()->hasFocus());
    EXPECT_EQ(seen, std::vector<std::string>{"wheel 1|3"});
    EXPECT_EQ(closes.seen, std::vector<std::string>{"close 1|3"});
    EXPECT_FALSE(KeyHold::KeysWait());
}

TEST_F(KeyHoldTest, ABoxOpenedByAServedKeyTakesItsOwnKeysWhileTheWaitingKeysWaitForIt)
{
    MessageBox::SetTestAnswerer({});
    int answer = -1;
    bool escaped = false;
    Text recordWhileOpen("unseen");
    // The Enter, served, asks through the kit's modal box before it moves on to the record box.
    onServedEnter = [&] {
        if (answer == -1) {
            answer = MessageBox::Show(Text("输入"), Text("继续吗？"), Text("确定&&取消"));
        }
    };
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || box->objectName() != QLatin1String(MessageBox::kObjectName) || !box->isVisible()) {
            return;
        }
        if (QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != box) {
            // The window manager hands the box the keyboard.
            box->activateWindow();
            return;
        }
        reader.stop();
        recordWhileOpen = textOf(window.recordEdit);
        // Escape where the keys go now: the box's own focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        escaped = ExuiTestDriver::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
        if (!escaped) {
            static_cast<QMessageBox*>(box)->buttons().front()->click();
        }
    });
    reader.start();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(hold.Holding());
    typeToFocus("1");
    // An Enter typed ahead for the record box: given to the box, it would press its first button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    hold.Release();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return answer != -1 && !KeyHold::KeysWait(); }));
    EXPECT_TRUE(escaped) << "the box did not take Escape";
    EXPECT_EQ(answer, 1) << "a waiting key pressed the box's button";
    EXPECT_EQ(recordWhileOpen, Text()) << "a waiting key was served while the box was open";
    EXPECT_EQ(textOf(window.recordEdit), Text("1"));
    EXPECT_EQ(entersServed, 1);
}

// A box that tells of an earlier press (opened by a timer or a reply, not by the person's input) lies over the window
// without taking the keys; a click on its button while a hold keeps the window's input is the person's answer to the
// box, and is served at once, while the kept keys go on waiting for the hold.
TEST_F(KeyHoldTest, AClickOnABoxAboutAnEarlierPressIsServedWhileTheKeptKeysWait)
{
    MessageBox::SetTestAnswerer({});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(hold.Holding());
    typeToFocus("1");

    int answer = -1;
    bool heldWhenAnswered = false;
    bool closedByTest = false;
    QTimer opener;
    opener.setSingleShot(true);
    QObject::connect(&opener, &QTimer::timeout, &opener, [&] {
        answer = MessageBox::Show(Text("操作结果未知"), Text("诊所没有答复，结果未知。"), Text("确定"));
        heldWhenAnswered = hold.Holding();
    });
    // The box's own loop runs the clicks: it is clicked where its button is drawn until it closes, and closed here
    // when a click never reaches it.
    QElapsedTimer since;
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, &clicker, [&] {
        QMessageBox* box = MessageBox::Front();
        if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr
            || !box->windowHandle()->isExposed()) {
            return;
        }
        if (!since.isValid()) {
            since.start();
        }
        if (since.elapsed() > 2000) {
            closedByTest = true;
            box->done(0);
            return;
        }
        const QAbstractButton* ok = box->buttons().front();
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(box, ok->rect().center()));
    });
    clicker.start();
    opener.start(0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return answer != -1; }, 10000));
    clicker.stop();
    EXPECT_FALSE(closedByTest) << "the click on the box waited behind the kept keys";
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(heldWhenAnswered);
    EXPECT_EQ(textOf(window.recordEdit), Text()) << "a kept key was served before its hold ended";

    hold.Release();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return !KeyHold::KeysWait(); }));
    EXPECT_EQ(entersServed, 1);
    EXPECT_EQ(textOf(window.recordEdit), Text("1"));
}

} // namespace
