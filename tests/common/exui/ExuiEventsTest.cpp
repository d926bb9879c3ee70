/*
 * Drives a sample window with Qt input events and with the program's own attribute calls, and
 * checks which events the controls raise, in what order and with which values. A test binds
 * handlers, mostly through the shared recorder, acts on a control and reads the events back by
 * number, using OwnNumber for those that belong to one kind of control. Several tests set a value
 * from the program first and expect silence, then let a user action make a change and expect an
 * event. The recorded list grows until it is cleared, so a count is a total since the last clear.
 */
#include "EventRecorder.h"
#include "SampleWindow.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiKeys.h"
#include "support/ui/ExuiTestDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

namespace E = ExuiCommonEvent;
using ExuiTestDriver::Click;

class ExuiEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        // Focus and key tests need an active window, and the tests that click through the window
        // handle need one that has been shown.
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
    }

    SampleWindow window;
    // Declared after window and therefore destroyed before it, so the target is closed while the
    // control objects bound to it still exist.
    EventRecorder recorder;
};

TEST_F(ExuiEvents, ClicksReachTheHandlerWithTheSender)
{
    std::vector<ExuiControl*> clickable{&window.title, &window.saveButton, &window.icon, &window.genderCombo};
    for (ExuiControl* control : clickable) {
        recorder.Common(*control, E::kClick);
    }
    for (ExuiControl* control : clickable) {
        SCOPED_TRACE(control->LayoutName().ToUtf8());
        recorder.raised.clear();
        Click(*control);
        const auto clicks = recorder.Of(E::kClick);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].sender, control);
        QWidget* popup = QApplication::activePopupWidget();
        // A click can open a list, as on the combo. Left open, it would take the next control's
        // click.
        if (popup) {
            popup->close();
        }
    }
}

// A control disabled while its form is on its way takes no click, whatever kind it is: a close picture held with its
// form closes nothing. Enabled again, it takes the next click.
TEST_F(ExuiEvents, ADisabledControlTakesNoClick)
{
    std::vector<ExuiControl*> clickable{&window.title, &window.saveButton, &window.icon, &window.genderCombo};
    for (ExuiControl* control : clickable) {
        recorder.Common(*control, E::kClick);
        recorder.Common(*control, E::kDoubleClick);
    }
    for (ExuiControl* control : clickable) {
        SCOPED_TRACE(control->LayoutName().ToUtf8());
        QWidget* widget = control->Widget();
        QWindow* handle = widget->window()->windowHandle();
        ASSERT_NE(handle, nullptr);
        // The centre of the control, taken through screen coordinates into those of the window.
        // The clicks go to the window handle, so Qt itself finds the widget under the point and
        // applies its disabled state, as it would for a person's click.
        const QPoint at = handle->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
        recorder.raised.clear();
        control->SetDisabled(true);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, at);
        // Filtered by sender, so only events of the disabled control itself count here.
        EXPECT_TRUE(recorder.Of(E::kClick, control).empty());
        EXPECT_TRUE(recorder.Of(E::kDoubleClick, control).empty());
        control->SetDisabled(false);
        // Waits past the double click interval, so that the next click starts afresh and is not
        // paired with the ones before it. An interval of 400 ms gives a wait of 450.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(recorder.Of(E::kClick, control).size(), 1u);
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }
}

// A double click presses a button once, as the window system delivers it (two clicks within the interval); two
// clicks apart press it twice. The keys press it as before.
TEST_F(ExuiEvents, ADoubleClickPressesAButtonOnce)
{
    recorder.Common(window.saveButton, E::kClick);
    QWidget* button = window.saveButton.Widget();
    QWindow* handle = button->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint at = handle->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    // Delivers two presses and releases, the second as a double click, and the button must still
    // report one click.
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(recorder.Of(E::kClick).size(), 1u);

    recorder.raised.clear();
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(recorder.Of(E::kClick).size(), 2u);

    recorder.raised.clear();
    button->setFocus();
    // Each key presses the button once, so Space and Return together make two clicks.
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(recorder.Of(E::kClick).size(), 2u);
}

// Follows one box through receiving the focus, a text change, three keys and losing the focus. The
// list is cleared between these steps because the same event numbers come up again.
TEST_F(ExuiEvents, EditBoxKeysFocusAndTypedText)
{
    recorder.Common(window.nameEdit, E::kKeyDown);
    recorder.Common(window.nameEdit, E::kFocus);
    recorder.Own(window.nameEdit, EditBoxEx::kTextChanged);

    window.nameEdit.SetFocus();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !recorder.Of(E::kFocus).empty(); }));
    EXPECT_EQ(recorder.Of(E::kFocus)[0].values[0], E::kFocusReceived);

    // The program's own change raises nothing; the user's typing (an input method's commit) does.
    SetAttribute_EditBoxEx(window.nameEdit, EditBoxEx::kText, Text());
    EXPECT_TRUE(recorder.Of(OwnNumber(EditBoxEx::kTextChanged)).empty());
    // The three characters arrive as one commit, so there is one text change and not three.
    ExuiTestDriver::TypeCommitted(window.nameEdit, Text("张三丰"));
    EXPECT_EQ(recorder.Of(OwnNumber(EditBoxEx::kTextChanged)).size(), 1u);
    EXPECT_EQ(GetAttribute_EditBoxEx(window.nameEdit, EditBoxEx::kText).ToText(), Text("张三丰"));

    // Pairs a Qt key with the virtual key code the handler receives: Return is 13, Up 38, Down 40.
    const std::vector<std::pair<int, int32_t>> keys{{Qt::Key_Return, 13}, {Qt::Key_Up, 38}, {Qt::Key_Down, 40}};
    for (const auto& [qtKey, virtualKey] : keys) {
        SCOPED_TRACE(virtualKey);
        recorder.raised.clear();
        bool downDuringHandler = false;
        // Takes the recorder's place for one key press, to ask for the key state while the handler
        // is running. The recorder is bound again below, which also drops this lambda's reference
        // to a local of the loop; the single event counted afterwards shows that a new binding
        // replaces the old one.
        window.nameEdit.BindCommon(
            E::kKeyDown,
            [&downDuringHandler](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t vk, int32_t) {
                downDuringHandler = ExuiKeys::IsDown(vk);
                return 0;
            },
            recorder.holder);
        ExuiTestDriver::PressKey(window.nameEdit, qtKey);
        EXPECT_TRUE(downDuringHandler);
        // The state covers only the press: by the time PressKey returns the key is up again.
        EXPECT_FALSE(ExuiKeys::IsDown(virtualKey));
        recorder.Common(window.nameEdit, E::kKeyDown);
        ExuiTestDriver::PressKey(window.nameEdit, qtKey);
        const auto downs = recorder.Of(E::kKeyDown);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].sender, &window.nameEdit);
        EXPECT_EQ(downs[0].values[2], virtualKey);
    }

    recorder.raised.clear();
    window.recordEdit.SetFocus();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !recorder.Of(E::kFocus).empty(); }));
    // Only nameEdit has its focus event bound, so this is the box losing the focus to recordEdit,
    // not recordEdit gaining it.
    EXPECT_EQ(recorder.Of(E::kFocus)[0].values[0], E::kFocusLost);
}

TEST_F(ExuiEvents, MultiLineBoxGivesCrLfAndRaisesOnTyping)
{
    recorder.Own(window.recordEdit, EditBoxEx::kTextChanged);
    SetAttribute_EditBoxEx(window.recordEdit, EditBoxEx::kText, Text("主诉\r\n头痛"));
    EXPECT_TRUE(recorder.raised.empty());
    EXPECT_EQ(GetAttribute_EditBoxEx(window.recordEdit, EditBoxEx::kText).ToText(), Text("主诉\r\n头痛"));
    // Position -1 appends and 0 puts the text in front, so 主诉, line break, 头痛 becomes 【主诉, line
    // break, 头痛三日.
    InsertText_EditBoxEx(window.recordEdit, -1, Text("三日"));
    InsertText_EditBoxEx(window.recordEdit, 0, Text("【"));
    EXPECT_EQ(window.recordEdit.GetText(), Text("【主诉\r\n头痛三日"));
    ExuiTestDriver::TypeCommitted(window.recordEdit, Text("。"));
    // The attribute and both insertions came from the program and raised nothing; the one event is
    // the typed 。.
    EXPECT_EQ(recorder.Of(OwnNumber(EditBoxEx::kTextChanged)).size(), 1u);
    SetInsertCursor_EditBoxEx(window.nameEdit, 0);
    EXPECT_EQ(window.nameEdit.InsertCursor(), 0);
}

TEST_F(ExuiEvents, ComboItemChosenAndTextTyped)
{
    recorder.Own(window.genderCombo, ComboBoxEx::kItemChosen);
    recorder.Own(window.genderCombo, ComboBoxEx::kTextChanged);
    SetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kChosenIndex, 0);
    EXPECT_TRUE(recorder.raised.empty());
    // The program chose row 0, so Down moves to row 1, and that index is the event's first value.
    ExuiTestDriver::PressKey(window.genderCombo, Qt::Key_Down);
    const auto chosen = recorder.Of(OwnNumber(ComboBoxEx::kItemChosen));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].values[0], 1);
    EXPECT_EQ(GetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kText).ToText(), Text("女"));
    EXPECT_EQ(recorder.Of(OwnNumber(ComboBoxEx::kTextChanged)).size(), 1u);
    ExuiTestDriver::TypeCommitted(window.genderCombo, Text("未知"));
    // The total of two is one text change from the arrow key and one from the commit.
    EXPECT_EQ(recorder.Of(OwnNumber(ComboBoxEx::kTextChanged)).size(), 2u);

    // Empties the list: the two insertions that follow return 0 and 1, and only their items are
    // left.
    DeleteItem_DownListEx_ComboBoxEx(window.genderCombo, -1, 0);
    EXPECT_EQ(InsertItem_DownListEx_ComboBoxEx(window.genderCombo, -1, Text("内科")), 0);
    EXPECT_EQ(InsertItem_DownListEx_ComboBoxEx(window.genderCombo, -1, Text("外科")), 1);
    EXPECT_EQ(ExuiInspector::Items(window.genderCombo), (TextArray{"内科", "外科"}));
    // An index of -1 stands for no choice and is read back unchanged.
    SetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kChosenIndex, -1);
    EXPECT_EQ(GetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kChosenIndex).ToInt(), -1);
}

// Whoever follows a combo's text (the checkout's discount) hears a choice from the list as it hears typing: one
// text change, raised when the box already shows the chosen text, before the item-chosen event.
TEST_F(ExuiEvents, AChoiceFromTheListRaisesTheTextChangeAsTypingDoes)
{
    ComboBoxEx& combo = window.genderCombo;
    // What the box showed at the moment of the event. The recorder keeps only numbers, so this
    // test listens with a log of its own.
    struct Heard
    {
        int32_t number;
        Text text;
    };
    std::vector<Heard> heard;
    // The deleter closes the target on every way out, including a failed ASSERT. Declared after
    // heard, it does so before the log is destroyed.
    const std::unique_ptr<EventTarget, void (*)(EventTarget*)> holder(
        EventTarget::Create(&heard), [](EventTarget* target) { target->CloseForOwnerDestruction(); });
    const auto listen = [&](int index) {
        combo.BindOwn(
            index,
            [](void* target, void* sender, int32_t, ExuiControl*, int32_t number, int32_t, int32_t, int32_t, int32_t) {
                auto* log = static_cast<std::vector<Heard>*>(target);
                const auto* box = static_cast<ComboBoxEx*>(sender);
                log->push_back({number, box->GetAttribute(ComboBoxEx::kText).ToText()});
                return 0;
            },
            holder.get());
    };
    listen(ComboBoxEx::kTextChanged);
    listen(ComboBoxEx::kItemChosen);
    auto* widget = qobject_cast<QComboBox*>(combo.Widget());
    ASSERT_NE(widget, nullptr);

    struct Case
    {
        const char* how;
        std::function<void()> act;
        const char* shown;
        bool chosen;
    };
    // visualRect gives coordinates of the list's viewport, so the click goes there and not to the
    // list itself. The row is measured once the list is visible, and the wait at the end lets the
    // choice finish before the events are checked.
    const auto clickItem = [&](int row) {
        widget->showPopup();
        QAbstractItemView* list = widget->view();
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return list->isVisible(); }));
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !list->isVisible(); }));
    };
    // The order matters, as each case starts from the row the last one left: the mouse picks row
    // 1, 女, and Up then returns to row 0, 男. The typing case names no text and is only compared
    // with what the box holds.
    const std::vector<Case> cases{
        {"the mouse in the list", [&] { clickItem(1); }, "女", true},
        {"an arrow key", [&] { ExuiTestDriver::PressKey(combo, Qt::Key_Up); }, "男", true},
        {"typing", [&] { ExuiTestDriver::TypeCommitted(combo, Text("未知")); }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        heard.clear();
        c.act();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].number, OwnNumber(ComboBoxEx::kTextChanged));
        // The handler reads what the box shows by then: the chosen item, or the text as typed.
        EXPECT_EQ(heard[0].text, combo.GetAttribute(ComboBoxEx::kText).ToText());
        if (c.shown != nullptr) {
            EXPECT_EQ(heard[0].text, Text(c.shown));
        }
        // A choice gives two events, text first and item second; typing gives the text change
        // alone.
        ASSERT_EQ(heard.size(), c.chosen ? 2u : 1u);
        if (c.chosen) {
            EXPECT_EQ(heard[1].number, OwnNumber(ComboBoxEx::kItemChosen));
        }
    }
}

// An editable combo takes what is typed as typed: the start of an item is not filled in from the list, and whoever
// follows the text hears each key once, with the text typed. The list stays a choice by the arrow keys.
TEST_F(ExuiEvents, AComboTakesTheTextTypedAndNeverCompletesItFromItsList)
{
    ComboBoxEx& combo = window.genderCombo;
    DeleteItem_DownListEx_ComboBoxEx(combo, -1, 0);
    for (const char* item : {"10.0", "9.8", "9.5", "8.8"}) {
        InsertItem_DownListEx_ComboBoxEx(combo, -1, Text(item));
    }
    // Starts on "10.0", so the box has text to replace and the arrow key below has a row to move
    // from.
    SetAttribute_ComboBoxEx(combo, ComboBoxEx::kChosenIndex, 0);
    auto* widget = qobject_cast<QComboBox*>(combo.Widget());
    ASSERT_NE(widget, nullptr);
    QLineEdit* edit = widget->lineEdit();
    edit->setFocus();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return edit->hasFocus(); }));
    recorder.Own(combo, ComboBoxEx::kTextChanged);
    recorder.Own(combo, ComboBoxEx::kItemChosen);

    // Selects the whole text, so the 9 replaces "10.0" instead of being added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_9);
    QCoreApplication::processEvents();
    // Two items begin with 9. Had the list completed the text, the box would now show one of them,
    // such as "9.8".
    EXPECT_EQ(GetAttribute_ComboBoxEx(combo, ComboBoxEx::kText).ToText().ToUtf8(), "9");
    QTest::keyClick(edit, Qt::Key_8);
    QCoreApplication::processEvents();
    EXPECT_EQ(GetAttribute_ComboBoxEx(combo, ComboBoxEx::kText).ToText().ToUtf8(), "98");
    // One change for each digit. Selecting the text with Ctrl+A adds none.
    EXPECT_EQ(recorder.Of(OwnNumber(ComboBoxEx::kTextChanged)).size(), 2u);
    EXPECT_TRUE(recorder.Of(OwnNumber(ComboBoxEx::kItemChosen)).empty());

    // The typed "98" did not move the current row, which is still 0, so Down arrives at row 1,
    // "9.8".
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(GetAttribute_ComboBoxEx(combo, ComboBoxEx::kText).ToText().ToUtf8(), "9.8");
    ASSERT_EQ(recorder.Of(OwnNumber(ComboBoxEx::kItemChosen)).size(), 1u);
    EXPECT_EQ(recorder.Of(OwnNumber(ComboBoxEx::kItemChosen))[0].values[0], 1);
}

TEST_F(ExuiEvents, CheckAndRadioStateChanges)
{
    recorder.Own(window.defaultCheck, CheckBoxEx::kCheckChanged);
    recorder.Common(window.defaultCheck, E::kClick);
    recorder.Own(window.markupRadio, RadioBoxEx::kCheckChanged);

    Click(window.defaultCheck);
    // One click raises two events, the new state before the click, so a click handler can already
    // read the state the box has changed to.
    ASSERT_EQ(recorder.raised.size(), 2u);
    EXPECT_EQ(recorder.raised[0].number, OwnNumber(CheckBoxEx::kCheckChanged));
    EXPECT_EQ(recorder.raised[0].values[0], 1);
    EXPECT_EQ(recorder.raised[1].number, E::kClick);
    EXPECT_EQ(GetAttribute_CheckBoxEx(window.defaultCheck, CheckBoxEx::kStateRead).ToInt(), 1);
    Click(window.defaultCheck);
    EXPECT_EQ(recorder.Of(OwnNumber(CheckBoxEx::kCheckChanged)).back().values[0], 0);
    SetAttribute_CheckBoxEx(window.defaultCheck, CheckBoxEx::kState, 1);
    // Still the two from the clicks: checking the box from the program adds none.
    EXPECT_EQ(recorder.Of(OwnNumber(CheckBoxEx::kCheckChanged)).size(), 2u);

    Click(window.markupRadio);
    const auto radio = recorder.Of(OwnNumber(RadioBoxEx::kCheckChanged), &window.markupRadio);
    ASSERT_EQ(radio.size(), 1u);
    EXPECT_EQ(radio[0].sender, &window.markupRadio);
    EXPECT_EQ(radio[0].values[0], 1);
    // Checking one radio unchecks the other in its group, though no event was bound here to hear
    // that.
    EXPECT_EQ(GetAttribute_RadioBoxEx(window.fixedRadio, RadioBoxEx::kState).ToInt(), 0);
}

// A radio told to uncheck does, though it is its group's checked one: the group then has none picked. Nothing is
// raised, as for every state the program sets.
TEST_F(ExuiEvents, ARadioSetUncheckedLeavesItsGroupWithNonePicked)
{
    recorder.Own(window.fixedRadio, RadioBoxEx::kCheckChanged);
    recorder.Own(window.markupRadio, RadioBoxEx::kCheckChanged);
    // A precondition: this radio is the checked one as the window is built. An exclusive group in
    // Qt does not normally let its checked button be unchecked, so the next call covers the hard
    // case.
    ASSERT_EQ(GetAttribute_RadioBoxEx(window.fixedRadio, RadioBoxEx::kState).ToInt(), 1);
    SetAttribute_RadioBoxEx(window.fixedRadio, RadioBoxEx::kState, 0);
    EXPECT_EQ(GetAttribute_RadioBoxEx(window.fixedRadio, RadioBoxEx::kState).ToInt(), 0);
    EXPECT_EQ(GetAttribute_RadioBoxEx(window.markupRadio, RadioBoxEx::kState).ToInt(), 0);
    // The two still exclude each other.
    Click(window.markupRadio);
    // The program's check also unchecks the other radio, without an event.
    SetAttribute_RadioBoxEx(window.fixedRadio, RadioBoxEx::kState, 1);
    EXPECT_EQ(GetAttribute_RadioBoxEx(window.markupRadio, RadioBoxEx::kState).ToInt(), 0);
    Click(window.markupRadio);
    EXPECT_EQ(GetAttribute_RadioBoxEx(window.fixedRadio, RadioBoxEx::kState).ToInt(), 0);
    // One event for each of the two clicks. The uncheck in between came from the program and is
    // not counted, though this radio was bound.
    EXPECT_EQ(recorder.Of(OwnNumber(RadioBoxEx::kCheckChanged), &window.markupRadio).size(), 2u);
}

TEST_F(ExuiEvents, ToolBarButtonChosenSelectsItAlone)
{
    recorder.Own(window.navBar, ToolBarEx::kButtonSelected);
    // Selected first so that the later click has a selection to take away.
    SetButtonSelected_ToolBarEx(window.navBar, 0, 1);
    EXPECT_EQ(GetButtonCount_ToolBarEx(window.navBar), 3);
    auto buttons = window.navBar.Widget()->findChildren<QToolButton*>();
    // Guards the index below and agrees with the button count read above.
    ASSERT_EQ(buttons.size(), 3);
    ExuiTestDriver::ClickWidget(buttons[2]);
    const auto chosen = recorder.Of(OwnNumber(ToolBarEx::kButtonSelected));
    ASSERT_EQ(chosen.size(), 1u);
    // The value is the button's index from 0, so the third button reports 2.
    EXPECT_EQ(chosen[0].values[0], 2);
    EXPECT_EQ(GetButtonSelected_ToolBarEx(window.navBar, 0), 0);
    EXPECT_EQ(GetButtonSelected_ToolBarEx(window.navBar, 2), 1);
    // Position -1 appends, and the result is the new button's index: 3 after three buttons.
    EXPECT_EQ(InsertButton_ToolBarEx(window.navBar, -1, Text("药房"), 0xFF0088FFu, 80), 3);
    SetButtonFontColor_ToolBarEx(window.navBar, 1, 0xFF0088FFu);
    EXPECT_EQ(window.navBar.GetButtonFontColor(1), 0xFF0088FFu);
    EXPECT_EQ(ExuiInspector::Items(window.navBar).back(), Text("药房"));
}

TEST_F(ExuiEvents, PagerChoiceSetsThePageThenClicks)
{
    SetAttribute_PageNavigBarEx(window.pager, PageNavigBarEx::kPageCount, 5);
    SetAttribute_PageNavigBarEx(window.pager, PageNavigBarEx::kCurrentPage, 1);
    int32_t pageSeenByHandler = 0;
    // Reads the page inside the handler, which proves that the bar has moved to page 3 before it
    // raises the click. Reading it after the click would not show the order.
    window.pager.BindCommon(
        E::kClick,
        [&](void*, void* sender, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t) {
            pageSeenByHandler = static_cast<int32_t>(
                GetAttribute_PageNavigBarEx(*static_cast<PageNavigBarEx*>(sender), PageNavigBarEx::kCurrentPage)
                    .ToInt());
            return 0;
        },
        recorder.holder);
    QToolButton* three = nullptr;
    // The page buttons are found by their caption. Page count and current page are set first, so
    // that a button for page 3 is there to be found.
    for (QToolButton* b : window.pager.Widget()->findChildren<QToolButton*>()) {
        if (b->text() == QStringLiteral("3")) {
            three = b;
        }
    }
    ASSERT_NE(three, nullptr);
    ExuiTestDriver::ClickWidget(three);
    EXPECT_EQ(pageSeenByHandler, 3);
    // Beyond the last of five pages, so 9 is brought down to 5.
    SetAttribute_PageNavigBarEx(window.pager, PageNavigBarEx::kCurrentPage, 9);
    EXPECT_EQ(GetAttribute_PageNavigBarEx(window.pager, PageNavigBarEx::kCurrentPage).ToInt(), 5);
}

TEST_F(ExuiEvents, CalendarDateTabScrollAndCover)
{
    // Set before the page event is bound. It also gives the click on tab 0 at the end of this test
    // a page to change from.
    SetAttribute_TabPanelEx(window.pages, TabPanelEx::kCurrentPage, 1);
    recorder.Own(window.calendar, CalendarBoxEx::kDateChanged);
    SetAttribute_CalendarBoxEx(window.calendar, CalendarBoxEx::kDateText, Text("2025-03-05"));
    EXPECT_TRUE(recorder.raised.empty());
    auto* view = window.calendar.Widget()->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    // An arrow key in the table moves the date by one day, from 2025-03-05 to 2025-03-06, and
    // counts as the user's change.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(recorder.Of(OwnNumber(CalendarBoxEx::kDateChanged)).size(), 1u);
    EXPECT_EQ(GetAttribute_CalendarBoxEx(window.calendar, CalendarBoxEx::kDateText).ToText(), Text("2025-03-06"));

    recorder.Common(window.cover, E::kWheel);
    // Built by hand with an angle of 120, which is one notch of a common wheel, and no pixel
    // distance. The same 120 comes back as the third value of the event.
    QWheelEvent wheel(QPointF(5, 5),
                      window.cover.Widget()->mapToGlobal(QPointF(5, 5)),
                      QPoint(),
                      QPoint(0, 120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(window.cover.Widget(), &wheel);
    const auto wheels = recorder.Of(E::kWheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].values[2], 120);

    recorder.Own(window.scrollBox, ScrollLayoutBoxEx::kBodyClicked);
    // The distance is added to the current position: 300 from the top, then -120, which leaves
    // 180.
    ControlSendMessage(window.scrollBox, ScrollLayoutBoxEx::kMessageScroll, 0, 300, 0, 1);
    EXPECT_EQ(window.scrollBox.ScrollPosition(), 300);
    ControlSendMessage(window.scrollBox, ScrollLayoutBoxEx::kMessageScroll, 0, -120, 0, 1);
    EXPECT_EQ(window.scrollBox.ScrollPosition(), 180);
    auto* area = static_cast<QScrollArea*>(window.scrollBox.Widget());
    // The click goes to the widget inside the scroll area, which is the part that scrolls, and is
    // reported under the box as sender.
    QTest::mouseClick(area->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(290, 250));
    EXPECT_EQ(recorder.Of(OwnNumber(ScrollLayoutBoxEx::kBodyClicked), &window.scrollBox).size(), 1u);

    recorder.Own(window.pages, TabPanelEx::kPageChanged);
    auto* tabs = window.pages.Widget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    const auto changed = recorder.Of(OwnNumber(TabPanelEx::kPageChanged), &window.pages);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].values[0], 0);
    EXPECT_EQ(GetAttribute_TabPanelEx(window.pages, TabPanelEx::kCurrentPage).ToInt(), 0);
}

TEST_F(ExuiEvents, BrowserShowsStaticPagesAsDocumentsAndChartTakesValues)
{
    recorder.Own(window.browser, WebBrowserEx::kLoadFinished);
    Load_WebBrowserEx(window.browser,
                      Text(),
                      Text("<html><body><h1>更新说明</h1><script>document.write('脚本');</script>"
                           "<a href=\"https://example.org\">详情</a></body></html>"));
    // Checked straight after the call: the event for a page given as text is raised before Load
    // returns.
    ASSERT_EQ(recorder.Of(OwnNumber(WebBrowserEx::kLoadFinished)).size(), 1u);
    EXPECT_EQ(recorder.raised[0].values[0], 1);
    const std::string shown = ExuiInspector::TextOf(window.browser).ToUtf8();
    EXPECT_NE(shown.find("更新说明"), std::string::npos);
    // The script's word must be absent both as something it wrote and as its source text, so the
    // script is neither run nor shown.
    EXPECT_EQ(shown.find("脚本"), std::string::npos);
    // Without an HTTP client installed an http address fails cleanly.
    Load_WebBrowserEx(window.browser, Text("http://127.0.0.1/update/update_pc.html"), Text());
    // The first value tells the outcome, 1 for a page loaded and 0 for a failure, which is also
    // raised before Load returns.
    EXPECT_EQ(recorder.raised.back().values[0], 0);

    // && ends each label, so the last one does not add an empty fourth.
    SetAttribute_BarChartEx(window.chart, BarChartEx::kLabels, Text("周一&&周二&&周三&&"));
    SetAttribute_BarChartEx(window.chart, BarChartEx::kAxisPattern, Text("%d元&&%d元"));
    SetAttribute_BarChartEx(window.chart, BarChartEx::kAxisMaximum, 1200);
    SetGraphValue_BarChartEx(window.chart, 0, 1, 860);
    SetGraphAttr_BarChartEx(window.chart, 0, 1, 0xFF0088FFu);
    EXPECT_EQ(ExuiInspector::Items(window.chart), (TextArray{"周一", "周二", "周三"}));
    EXPECT_EQ(window.chart.GraphValue(0, 1), 860);
    // Only the value at (0, 1) was set; one that was never set reads 0.
    EXPECT_EQ(window.chart.GraphValue(1, 1), 0);
    EXPECT_EQ(window.chart.AxisMaximum(), 1200);
    // The maximum of 1200 is split into four steps of 300, which gives five labels from 0 up, each
    // put into the first pattern, %d元.
    EXPECT_EQ(window.chart.AxisLabels(), (TextArray{"0元", "300元", "600元", "900元", "1200元"}));
}

// Checks the order at the end of a window's life: the close message, the destroyed message with
// the controls still usable, and only then the controls going away.
TEST_F(ExuiEvents, WindowBoxRaisesResizeCloseAndDestroyedWithControlsAlive)
{
    struct Seen
    {
        std::vector<uint32_t> messages;
        bool buttonAliveWhenDestroyed = false;
    } seen;
    EventTarget* holder = EventTarget::Create(&seen);
    // Window events have a handler of a different form from control events, so the recorder cannot
    // be used. The log comes in as target, and the window is captured to look at its button.
    auto handler =
        [&window = this->window](void* target, void*, int32_t, ExuiControl*, uint32_t message, intptr_t, intptr_t) {
            auto* s = static_cast<Seen*>(target);
            s->messages.push_back(message);
            if (message == ExuiWindowEvent::kMessageDestroy) {
                // Read during the message, since the button is gone some time after it.
                s->buttonAliveWhenDestroyed = window.saveButton.IsCreated();
            }
            return 0;
        };
    // The three events share one handler and are told apart by the message number.
    for (int slot : {ExuiWindowEvent::kResized, ExuiWindowEvent::kClose, ExuiWindowEvent::kDestroyed}) {
        window.box.BindWindow(slot, handler, holder);
    }
    window.box.SetRect(0, 0, 1000, 760);
    EXPECT_EQ(GetVisual_WindowBoxEx(window.box), 1);
    window.TopWidget()->close();
    EXPECT_EQ(GetVisual_WindowBoxEx(window.box), 0);
    // A resize may be reported more than once, so the list has no fixed length. The first entry
    // must be a resize, and the last two are counted from the end.
    ASSERT_GE(seen.messages.size(), 3u);
    EXPECT_EQ(seen.messages[seen.messages.size() - 2], ExuiWindowEvent::kMessageClose);
    EXPECT_EQ(seen.messages.back(), ExuiWindowEvent::kMessageDestroy);
    EXPECT_EQ(seen.messages.front(), ExuiWindowEvent::kMessageSize);
    EXPECT_TRUE(seen.buttonAliveWhenDestroyed);
    // The controls may be destroyed a little after close returns, so this waits instead of
    // checking once.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !window.saveButton.IsCreated(); }));
    // A closed window's controls are gone: operations do nothing and read 0.
    ControlSetVisual(window.saveButton, 1);
    EXPECT_EQ(ControlGetVisual(window.saveButton), 0);
    // Closed by hand once the last event is in, because this target points at a local and does not
    // belong to the recorder.
    holder->CloseForOwnerDestruction();
}

} // namespace
