/*
 * Drives control wrappers, message boxes, notices and the bin, font and measuring helpers, most of
 * it against a real window built from the sample layout, and checks what a person would see or
 * what the getters read back. The fixture builds and shows a new window for each test and clears
 * the message box answerer afterwards, as that hook is static and would outlive the test. Tests
 * act through the free functions or the wrappers, then read the state through ExuiInspector, the
 * getters or the Qt widgets. Effects that need the event loop, such as calls from a worker,
 * deferred boxes and timed notices, are waited for with ExuiTestDriver::WaitFor.
 */
#include "SampleWindow.h"
#include "common/exui/ExuiBin.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiMeasure.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/TestImages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

class ExuiKit : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use the window's
    // members without first checking that they were created.
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
    }
    // The answerers set below capture locals by reference; one left in place would be called by a
    // later test with references to variables that are gone.
    void TearDown() override { MessageBox::SetTestAnswerer({}); }

    SampleWindow window;
};

TEST_F(ExuiKit, CallsFromAWorkerTakeEffectOnTheUiThreadWithoutBlocking)
{
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        SetAttribute_LabelEx(window.title, LabelEx::kText, Text("下载完成"));
        // The maximum is set before the position, so 500 is already below the limit of 1000 when
        // it is applied.
        SetAttribute_ProgressBarEx(window.progress, ProgressBarEx::kMaximum, 1000);
        SetAttribute_ProgressBarEx(window.progress, ProgressBarEx::kPosition, 500);
        InsertText_EditBoxEx(window.recordEdit, -1, Text("流式片段"));
        ControlSetVisual(window.panel, 0);
        workerDone = true;
    });
    // The worker returns while the UI thread has not run yet: nothing waits for it.
    worker.join();
    EXPECT_TRUE(workerDone);
    // The title still has the layout's text because this thread has only been waiting in join()
    // and has run no events. A call applied directly from the worker would show here.
    EXPECT_EQ(ExuiInspector::TextOf(window.title), Text("中医门诊管理 望闻问切"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return ExuiInspector::TextOf(window.title) == Text("下载完成"); }));
    // Hiding the panel was the worker's last call. With the calls run in the order they were made,
    // the progress and edit box calls have taken effect too, which the direct reads below rely on.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !ExuiInspector::IsShown(window.panel); }));
    EXPECT_EQ(GetAttribute_ProgressBarEx(window.progress, ProgressBarEx::kPosition).ToInt(), 500);
    EXPECT_EQ(window.recordEdit.GetText(), Text("流式片段"));
}

TEST_F(ExuiKit, QueuedCallForADestroyedControlIsDropped)
{
    auto label = std::make_unique<LabelEx>();
    label->Create(window.TopWidget(), Text("标签EX_临时"));
    std::thread worker([&] { SetAttribute_LabelEx(*label, LabelEx::kText, Text("迟到")); });
    // The join must come before the reset: the worker reaches the label through the captured
    // unique_ptr. After it, the only thing left of the call is its queued part, which then
    // outlives the label.
    worker.join();
    label.reset();
    // Runs the queued call's turn; it must find nothing to touch.
    EXPECT_FALSE(ExuiTestDriver::WaitFor([] { return false; }, 50));
}

TEST_F(ExuiKit, ModalMessageBoxAnsweredByTheTest)
{
    struct Case
    {
        const char* buttons;
        // Index of the button to press; -1 names no button, and the box then answers with its last
        // one: 1 of two, 0 of one.
        int32_t press;
        int32_t expected;
    };
    const std::vector<Case> cases{{"确定&&取消", 0, 0}, {"确定&&取消", 1, 1}, {"确认&&取消", -1, 1}, {"确认", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.buttons) + " " + std::to_string(c.press));
        // Has to be armed before Show, which does not return until the box is answered.
        ExuiTestDriver::AnswerNextMessageBox(c.press);
        EXPECT_EQ(MessageBox::Show(Text("门诊操作"), Text("确定结束本次接诊吗？"), Text(c.buttons)), c.expected);
    }
}

TEST_F(ExuiKit, ModalMessageBoxTakesEnterAsItsFirstButtonAndEscapeAsItsClose)
{
    struct Case
    {
        const char* buttons;
        int key;
        int32_t expected;
    };
    // Qt has two codes for the enter key, Key_Return for the main one and Key_Enter for the
    // keypad, so both are tried. Escape answers with the last button: index 1 of two, index 0 when
    // there is only one.
    const std::vector<Case> cases{{"确定&&取消", Qt::Key_Return, 0},
                                  {"确定&&取消", Qt::Key_Enter, 0},
                                  {"确定&&取消", Qt::Key_Escape, 1},
                                  {"确认", Qt::Key_Escape, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.buttons) + " " + std::to_string(c.key));
        // The key goes to the widget the box gave the focus, as a person's key does.
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        // Show blocks in its own event loop, so the key has to come from a timer that fires inside
        // it. The timer polls every 10 ms until the active modal widget is the message box; on
        // other ticks it returns and tries again.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, key = c.key] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal->objectName() != QLatin1String(MessageBox::kObjectName)) {
                return;
            }
            // Stopped before the key is sent, so that no later tick presses a second time. The
            // timer is deleted later, not here, because its own timeout signal is still being
            // delivered.
            timer->stop();
            timer->deleteLater();
            QWidget* focus = QApplication::focusWidget();
            // When nothing has the focus, or something outside the box has it, the key goes to the
            // box itself.
            QTest::keyClick(focus != nullptr && modal->isAncestorOf(focus) ? focus : modal, static_cast<Qt::Key>(key));
        });
        timer->start();
        // Opened by the person's own press, as a confirmation is: the box takes the keys.
        QPushButton press(QStringLiteral("发药"));
        press.show();
        // No case expects -1, so a click that never reached the handler fails the comparison
        // below.
        int32_t answer = -1;
        QObject::connect(&press, &QPushButton::clicked, &press, [&answer, &c] {
            answer = MessageBox::Show(Text("药房操作"), Text("确定发药吗？"), Text(c.buttons));
        });
        // The click is delivered synchronously and the handler stays inside Show until the timer's
        // key closes the box, so the answer is set when this returns.
        QTest::mouseClick(&press, Qt::LeftButton);
        EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(ExuiKit, NoBarItemTakesTheFocus)
{
    // A window hands its focus to the next taker when a dialog closes or a person presses Tab: no bar item
    // may take it and look chosen beside the chosen one. Walking the whole focus chain never lands on one.
    window.navBar.ChooseButton(1);
    window.nameEdit.SetFocus();
    QCoreApplication::processEvents();
    // The walk does not stop on coming back to its start; it covers the whole chain only while
    // that has at most 40 stops. Raise the bound if the sample window grows beyond it.
    for (int step = 0; step < 40; ++step) {
        QWidget* taker = QApplication::focusWidget();
        ASSERT_NE(taker, nullptr);
        QTest::keyClick(taker, Qt::Key_Tab);
        QCoreApplication::processEvents();
        const QWidget* focus = QApplication::focusWidget();
        // A missing focus passes here and is caught by the null check at the start of the next
        // step.
        ASSERT_FALSE(focus != nullptr && window.navBar.Widget()->isAncestorOf(focus))
            << "step " << step << ": " << focus->metaObject()->className() << " of the bar has the focus";
    }
}

TEST_F(ExuiKit, ALongTextSetIntoABoxShowsItsStart)
{
    // An address longer than its box: a person reads it from its first character, not cut at the front.
    window.nameEdit.SetAttribute(EditBoxEx::kText, Text("浙江省杭州市西湖区文三路一百二十八号华星科技大厦十二楼"));
    auto* edit = qobject_cast<QLineEdit*>(window.nameEdit.Widget());
    ASSERT_NE(edit, nullptr);
    // The case under test is a box nobody is typing in. QLineEdit puts the cursor at the end when
    // its text is set and scrolls to keep it in view, so a position of 0 is what makes the first
    // characters visible.
    ASSERT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(ExuiKit, MessageBoxTestHookAndButtonSplitting)
{
    EXPECT_EQ(MessageBox::SplitButtons(Text("确定&&取消")), (TextArray{"确定", "取消"}));
    EXPECT_EQ(MessageBox::SplitButtons(Text("确认")), (TextArray{"确认"}));
    // An empty button text still gives one button, so the box can be answered.
    EXPECT_EQ(MessageBox::SplitButtons(Text()), (TextArray{"确定"}));
    Text seenText;
    MessageBox::SetTestAnswerer([&](const Text&, const Text& text, const TextArray& buttons) {
        seenText = text;
        // Deliberately out of range: for two buttons this gives 2 + 5 = 7, and Show must turn it
        // into 1, the index of the last button.
        return static_cast<int32_t>(buttons.size()) + 5;
    });
    EXPECT_EQ(MessageBox::Show(Text("管理操作"), Text("<b>删除</b>"), Text("确认&&取消")), 1);
    // The answerer gets the text as it was passed in, with its markup neither stripped nor
    // escaped.
    EXPECT_EQ(seenText, Text("<b>删除</b>"));
}

// Inside a deferral (a reply handler's), a box is not opened: the call answers at once with the cancelling
// button, and the boxes are shown in order once the outermost deferral has ended and the event loop runs.
TEST_F(ExuiKit, BoxesAskedForInsideADeferralAreShownAfterItHasEnded)
{
    std::vector<std::string> shown;
    MessageBox::SetTestAnswerer([&](const Text&, const Text& text, const TextArray&) {
        shown.push_back(text.ToUtf8());
        // Answers 0 so that a box which really ran can be told from a deferred one, which answers
        // 1 when it has two buttons.
        return 0;
    });
    {
        const MessageBox::Deferral outer;
        EXPECT_EQ(MessageBox::Show(Text(), Text("一"), Text("确认&&取消")), 1);
        {
            const MessageBox::Deferral inner;
            // The cancelling button of a one-button box is index 0, the same as the answerer's
            // reply, so the list of shown texts has to prove that this box was put off.
            EXPECT_EQ(MessageBox::Show(Text(), Text("二"), Text("确认")), 0);
        }
        // The inner deferral has ended but the outer one still holds, so even a turn of the event
        // loop must not open the boxes.
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.empty());
    }
    // Ending the outermost deferral opens nothing by itself; the boxes wait for the event loop,
    // which runs in the wait below.
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return shown.size() == 2; }, 5000));
    EXPECT_EQ(shown, (std::vector<std::string>{"一", "二"}));
    // With no deferral left, Show asks the answerer at once again, hence 0 and not the deferred 1.
    EXPECT_EQ(MessageBox::Show(Text(), Text("三"), Text("确认&&取消")), 0);
    EXPECT_EQ(shown.back(), "三");
}

TEST_F(ExuiKit, NoticeShowsOverItsAnchorAndClosesOnTimeOrOnRequest)
{
    const int64_t timed = Notification::PopUp(
        window.nameEdit, Text("门诊操作"), Text("请先确认接诊患者，否则该功能无法生效！"), Text("确定&&取消"), 1, 100);
    // This overload takes the anchor near the end instead of first. Its time of 60000 keeps it
    // open while the first notice, given 100, runs out.
    const int64_t held = Notification::PopUp(Text(), Text("请先登录账号"), Text("确定&&取消"), 1, window.pages, 60000);
    auto open = Notification::Open();
    // Open() lists notices in the order they were popped up, so index 0 is the timed one.
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].text, Text("请先确认接诊患者，否则该功能无法生效！"));
    EXPECT_EQ(open[0].anchorName, Text("编辑框EX_姓名"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return Notification::Open().size() == 1; }));
    EXPECT_EQ(Notification::Open()[0].handle, held);
    CloseNotificationBoxEx(held);
    EXPECT_TRUE(Notification::Open().empty());
    // This notice has already closed on time, so the call is made with a handle that is no longer
    // open.
    CloseNotificationBoxEx(timed);
}

// Words said over a list lie over it and no wider, their text wrapped to its width; a notice told beside a list lies
// just above it, no wider either.
TEST_F(ExuiKit, ANoticeWithinOrAboveItsAnchorIsNoWiderThanIt)
{
    QWidget* top = window.TopWidget();
    const QWidget* anchor = window.nameEdit.Widget();
    // The anchor's rectangle is mapped into the top widget's coordinates because the notice's
    // geometry is compared with it directly.
    const QRect anchored(anchor->mapTo(top, QPoint(0, 0)), anchor->size());
    for (const Notification::Placement placement : {Notification::Placement::Within, Notification::Placement::Above}) {
        const bool within = placement == Notification::Placement::Within;
        const Text words(within ? "没有收到诊所的答复，没有读到这个列表，请稍后再选一次" : "列表可能不是最新的");
        const int64_t handle = Notification::PopUp(window.nameEdit, Text(), words, 60000, placement);
        const QWidget* notice = top->findChild<QWidget*>(QStringLiteral("exuiNotification"));
        ASSERT_NE(notice, nullptr);
        EXPECT_LE(notice->width(), anchored.width());
        EXPECT_GE(notice->x(), anchored.left());
        EXPECT_LE(notice->geometry().right(), anchored.right());
        if (within) {
            // Centres are whole pixels, so heights of different parity can leave the two one pixel
            // apart.
            EXPECT_LE(std::abs(notice->geometry().center().y() - anchored.center().y()), 1);
        } else {
            EXPECT_LT(notice->geometry().bottom(), anchored.top());
        }
        Notification::Close(handle);
        // Runs pending deleteLater() deletions now. A closed notice still waiting for its deletion
        // could otherwise be found by name on the next turn and measured in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A notice only tells: a click where it lies over its box reaches the box, which takes the caret.
TEST_F(ExuiKit, ANoticeLetsAClickThroughToTheBoxUnderIt)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
    // Puts the focus elsewhere first, so that finding it in the name box at the end can only come
    // from a change after this point.
    window.saveButton.SetFocus();
    const int64_t handle = Notification::PopUp(
        window.nameEdit, Text("收费操作"), Text("请先输入实收金额！"), Text("确定&&取消"), 1, 60000);
    QWidget* top = window.TopWidget();
    const QWidget* notice = top->findChild<QWidget*>(QStringLiteral("exuiNotification"));
    ASSERT_NE(notice, nullptr);
    const QPoint centre = notice->mapTo(top, notice->rect().center());
    ASSERT_TRUE(
        QRect(window.nameEdit.Widget()->mapTo(top, QPoint(0, 0)), window.nameEdit.Widget()->size()).contains(centre));
    // Sent to the native window and not to a widget, so Qt itself picks the widget under the
    // point. A click sent straight to the name box would pass even if the notice blocked the
    // mouse.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return top->focusWidget() == window.nameEdit.Widget(); }));
    Notification::Close(handle);
}

TEST_F(ExuiKit, UpdateLockCountsNestedLocksAndNeverGoesBelowZero)
{
    ControlUnlockUpdate(window.title);
    EXPECT_EQ(window.title.LockCount(), 0);
    ControlLockUpdate(window.title);
    ControlLockUpdate(window.title);
    EXPECT_FALSE(window.title.Widget()->updatesEnabled());
    ControlUnlockUpdate(window.title);
    EXPECT_EQ(window.title.LockCount(), 1);
    EXPECT_FALSE(window.title.Widget()->updatesEnabled());
    ControlUnlockUpdate(window.title);
    EXPECT_TRUE(window.title.Widget()->updatesEnabled());
    // One unlock too many. Had it taken the count to -1, the lock that follows would only bring it
    // back to 0 and leave updates on; with the floor at 0 it gives 1 and updates stop.
    ControlUnlockUpdate(window.title);
    EXPECT_EQ(window.title.LockCount(), 0);
    ControlLockUpdate(window.title);
    EXPECT_EQ(window.title.LockCount(), 1);
    EXPECT_FALSE(window.title.Widget()->updatesEnabled());
}

TEST_F(ExuiKit, GenericOperationsReadBackWhatTheySet)
{
    ControlSetRect(window.saveButton, 20, 30, 120, 40);
    EXPECT_EQ(ControlGetLeft(window.saveButton), 20);
    EXPECT_EQ(ControlGetTop(window.saveButton), 30);
    EXPECT_EQ(ControlGetWidth(window.saveButton), 120);
    EXPECT_EQ(ControlGetHeight(window.saveButton), 40);
    ControlSetLeft(window.saveButton, 25);
    ControlSetHeight(window.saveButton, 36);
    // Setting one side leaves the others alone: left goes from 20 to 25 and height from 40 to 36,
    // while top 30 and width 120 stay.
    EXPECT_EQ(ExuiInspector::Rect(window.saveButton), QRect(25, 30, 120, 36));
    ControlSetDisabled(window.saveButton, 1);
    EXPECT_FALSE(ExuiInspector::IsEnabled(window.saveButton));
    ControlSetDisabled(window.saveButton, 0);
    EXPECT_TRUE(ExuiInspector::IsEnabled(window.saveButton));
    ControlSetTransparency(window.panel, 100);
    EXPECT_EQ(ControlGetTransparency(window.panel), 100);
    ControlSetTransparency(window.panel, 255);
    EXPECT_EQ(ControlGetTransparency(window.panel), 255);
    // A shown control on a hidden page keeps its own flag; a person cannot see it.
    EXPECT_EQ(ControlGetVisual(window.calendar), 1);
    EXPECT_FALSE(ExuiInspector::IsOnScreen(window.calendar));
    SetAttribute_LabelEx(window.title, LabelEx::kTextColor, 0xFF0088FFu);
    EXPECT_EQ(GetAttribute_LabelEx(window.title, LabelEx::kTextColor).ToInt(), 0xFF0088FF);
    // Numbers the kind does not use are kept as given.
    SetAttribute_EditBoxEx(window.nameEdit, EditBoxEx::kStyle, 0x20000);
    EXPECT_EQ(GetAttribute_EditBoxEx(window.nameEdit, EditBoxEx::kStyle).ToInt(), 0x20000);
    // Texts from outside are plain: markup shows as typed.
    SetAttribute_LabelEx(window.title, LabelEx::kText, ExuiBin::FromText(Text("<b>李四</b>")));
    EXPECT_EQ(ExuiInspector::TextOf(window.title), Text("<b>李四</b>"));
    SetAttribute_ButtonEx(window.saveButton, ButtonEx::kCaption, Text("已发送"));
    EXPECT_EQ(GetAttribute_ButtonEx(window.saveButton, ButtonEx::kCaption).ToText(), Text("已发送"));
    const ByteBuffer png = SolidPng(4, Qt::red);
    SetAttribute_PictureBoxEx(window.icon, PictureBoxEx::kImage, png);
    EXPECT_EQ(GetAttribute_PictureBoxEx(window.icon, PictureBoxEx::kImage).ToBin(), png);
    // An empty buffer takes the picture out, and the getter must then give empty bytes and not the
    // previous image.
    SetAttribute_PictureBoxEx(window.icon, PictureBoxEx::kImage, ByteBuffer());
    EXPECT_TRUE(GetAttribute_PictureBoxEx(window.icon, PictureBoxEx::kImage).ToBin().IsEmpty());
}

TEST_F(ExuiKit, BinsFontsAndMeasuring)
{
    const ByteBuffer bin = ExuiBin::FromText(Text("病历"));
    // Text is held as UTF-16 without a terminator: two characters make 4 bytes.
    EXPECT_EQ(bin.Size(), 4u);
    EXPECT_EQ(ExuiBin::ToText(bin), Text("病历"));
    EXPECT_EQ(CreateBinEx(-6, Text("药")), ExuiBin::FromText(Text("药")));
    const ByteBuffer font = ExuiFont::Descriptor(Text("微软雅黑"), 16);
    // The font name has a fixed field of 64 bytes, followed by 20 more, 84 in all. The four
    // characters here fill only 8 bytes, and reading the whole field must still give just the
    // name.
    ASSERT_EQ(font.Size(), 84u);
    EXPECT_EQ(Text::FromUtf16Bytes(font.Data(), 64), Text("微软雅黑"));
    const uint8_t tail[20] = {16, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(font.Bytes().begin() + 64, font.Bytes().end()),
              std::vector<uint8_t>(tail, tail + 20));
    // The size goes in and comes back as pixels, not points.
    EXPECT_EQ(ExuiFont::FromDescriptor(font).pixelSize(), 16);

    const Text text("患者自述头痛三日，伴有恶寒发热，夜间加重，口干不欲饮。");
    const ExuiRectF wide = RexMeasureStringEx(text, font, 0, 0, 2000, 0, 1);
    // The text has 27 characters of about 16 pixels, some 432 in all: one line at width 2000, but
    // about 6 to a line and so 5 lines at width 100. More than three times the height proves the
    // wrapping without depending on the exact font.
    const ExuiRectF narrow = RexMeasureStringEx(text, font, 0, 0, 100, 0, 1);
    EXPECT_GT(wide.bottom - wide.top, 10.0);
    EXPECT_GT(narrow.bottom - narrow.top, 3 * (wide.bottom - wide.top));
    const ExuiRectF twoLines = RexMeasureStringEx(Text("主诉\r\n头痛"), font, 0, 0, 2000, 0, 1);
    // The line break must count even though the width has room to spare. Two lines come to about
    // twice the height of one, and 1.5 leaves room for line spacing.
    EXPECT_GT(twoLines.bottom - twoLines.top, 1.5 * (wide.bottom - wide.top));
    const ExuiRectF empty = RexMeasureStringEx(Text(), font, 0, 0, 300, 0, 1);
    EXPECT_EQ(empty.bottom - empty.top, 0.0);

    struct Case
    {
        ExuiValue value;
        int64_t asInt;
        const char* asText;
    };
    // Reading a number skips the leading space and stops at the first character that is not a
    // digit, while the text stays whole. A bin is read as a little-endian integer: 药房 is U+836F
    // U+623F, stored as 6F 83 3F 62, which gives 0x623F836F.
    const std::vector<Case> values{{ExuiValue(42), 42, "42"},
                                   {ExuiValue(Text(" -17元")), -17, " -17元"},
                                   {ExuiValue(ExuiBin::FromText(Text("药房"))), 0x623F836F, "药房"},
                                   {ExuiValue(), 0, ""}};
    for (const Case& c : values) {
        SCOPED_TRACE(c.asText);
        EXPECT_EQ(c.value.ToInt(), c.asInt);
        EXPECT_EQ(c.value.ToText(), Text(c.asText));
    }
}

TEST_F(ExuiKit, PngOfTheSampleWindowWithChineseText)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetAttribute_LabelEx(window.title, LabelEx::kText, Text("中医门诊 望闻问切 辨证论治"));
    SetAttribute_BarChartEx(window.chart, BarChartEx::kLabels, Text("周一&&周二&&周三&&"));
    SetGraphValue_BarChartEx(window.chart, 0, 0, 30);
    SetGraphValue_BarChartEx(window.chart, 0, 1, 70);
    Load_WebBrowserEx(window.browser, Text(), Text("<h2>更新说明</h2><p>新增处方模板。</p>"));
    const Text path = Text::FromUtf8(QDir(folder.path()).filePath(QStringLiteral("sample.png")).toStdString());
    ASSERT_TRUE(ExuiInspector::SavePng(window.box, path));
    QImage image(QString::fromStdString(path.ToUtf8()));
    ASSERT_FALSE(image.isNull());
    // The image is in device pixels, so a window 800 wide on a screen with ratio 2 gives 1600.
    EXPECT_EQ(image.size(), window.TopWidget()->size() * window.TopWidget()->devicePixelRatio());
    // The title label is drawn: it holds pixels of its text colour's darkness, not only background.
    const QImage title = ExuiInspector::Grab(window.title);
    int dark = 0;
    for (int y = 0; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x) {
            // The sample title's colour has 0x30 in each channel, a grey of 48, well under 128, so
            // its strokes count as dark.
            dark += qGray(title.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 50);
}

} // namespace

namespace {

TEST_F(ExuiKit, AWindowBuiltAgainHasFreshToolBarButtons)
{
    const int32_t buttons = GetButtonCount_ToolBarEx(window.navBar);
    // Without buttons the equal counts below would prove nothing, and buttons - 1 would be no
    // valid index.
    ASSERT_GT(buttons, 0);
    Text error;
    // Second build of the same window object, after the one in SetUp. Buttons kept from the first
    // would make the count below too high.
    ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
    EXPECT_EQ(GetButtonCount_ToolBarEx(window.navBar), buttons);
    SetButtonSelected_ToolBarEx(window.navBar, buttons - 1, 1);
    EXPECT_EQ(GetButtonSelected_ToolBarEx(window.navBar, buttons - 1), 1);
}

} // namespace
