/*
 * Drives the main window from outside and judges it by its controls, by the frames a test server
 * receives and by the exit codes it asks for. The fixture supplies window, server and app; a test
 * first opens the window, then fires clocks, shows notices or closes it, and waits with the Qt
 * event loop running so that the window can react. The connectionUp flag is shared with the
 * client, so tests wait for it to change before they go on. Exit and message box hooks stand in
 * for ending the process and for a user's answer, and they are set before the step that triggers
 * them. The last part covers the single-instance guard, once inside this process and once with the
 * built program.
 */
#include "shell/MainWindow.h"

#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/JsonObject.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "common/platform/SingleInstance.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "home/HomePage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainLayoutPackage.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. The spawn test passes it on, so the child runs in
// the same environment as the test.
extern char** environ;

namespace {

using W = MainWindow;

// The banner text with the remaining step appended directly, so countdown(5) ends in "......5".
// The test compares whole texts, so the wording must match the window's exactly.
Text countdown(int step)
{
    return Text("当前客户端与服务器断开连接了，正在为您重新连接服务器，请稍后......") + Text::FromInt(step);
}

class MainWindowTest : public MainWindowFixture
{
protected:
    // The banner's texts as they change, until `until` holds or the time is up.
    std::vector<Text> watchBanner(const std::function<bool()>& until, int ms)
    {
        // Polls every 2 ms and keeps a text only when it differs from the last one kept, so a step
        // seen in many polls counts once. A step shorter than the polling gap could be missed, so
        // the countdown must not be made too fast.
        std::vector<Text> seen;
        QElapsedTimer clock;
        clock.start();
        while (!until() && clock.elapsed() < ms) {
            const Text text = ExuiInspector::TextOf(window->reconnectLabel);
            // A hidden banner may still carry a text; only what the user could see is recorded.
            if (window->reconnectLabel.GetVisual() && (seen.empty() || seen.back() != text)) {
                seen.push_back(text);
            }
            // Waiting this way lets Qt events run on this thread. A plain sleep would hold back
            // the very updates being watched.
            QTest::qWait(2);
        }
        return seen;
    }
};

TEST_F(MainWindowTest, StartsMaximisedConnectsSubscribesAndAsksForTheVersion)
{
    openConnected();
    EXPECT_TRUE(window->TopWidget()->isVisible());
    EXPECT_TRUE(window->TopWidget()->isMaximized());
    EXPECT_EQ(app->SubscriberCount(), 1u);
    // Before log-in the home page hides the navigation bar; it holds its nine items all the same.
    EXPECT_EQ(ControlGetVisual(window->mainNavBar), 0);
    EXPECT_EQ(ExuiInspector::Items(window->mainNavBar).size(), 9u);
    EXPECT_EQ(ExuiInspector::Current(window->pageContainer), 0);
    EXPECT_EQ(ControlGetVisual(window->reconnectLabel), 0);
    EXPECT_EQ(window->watchdogClock.Period(), W::kWatchdogPeriodMs);
    EXPECT_NE(window->watchdogClock.Id(), 0);
    // Index 0 is the first frame received, so the version question must come before anything else
    // the client sends.
    const auto frame = server.WaitForFrame(0);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->json, R"({"number":"1.0.0.22","type":"version"})");
    // Optional: with this variable set to a file name, the test also saves a picture of the window
    // there. Unset, nothing is written.
    const char* png = std::getenv("VANTIRO_MAIN_WINDOW_PNG");
    if (png != nullptr) {
        EXPECT_TRUE(ExuiInspector::SavePng(window->mainWindowBox, Text(png)));
    }
}

TEST_F(MainWindowTest, EveryControlOfTheLayoutExistsUnderItsName)
{
    Text error;
    const auto layout = MainLayoutPackage::Load(&error);
    ASSERT_TRUE(layout.has_value()) << error.ToUtf8();
    // The controls are built straight from the layout, without opening the window first. The
    // package is loaded separately above only to know how many entries to expect.
    ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
    EXPECT_EQ(window->Controls().size(), layout->Entries().size());
    EXPECT_EQ(window->Controls().front(), &window->mainWindowBox);
    EXPECT_EQ(window->Find(Text("标签EX_全局_提示_网络错误")), &window->reconnectLabel);
    EXPECT_EQ(window->reconnectLabel.Widget()->objectName().toStdString(), "标签EX_全局_提示_网络错误");
    // The navigation bar and the banner come last, as their blocks do.
    EXPECT_EQ(window->Controls().back(), &window->reconnectLabel);
    EXPECT_EQ(window->Controls()[window->Controls().size() - 2], &window->mainNavBar);
}

TEST_F(MainWindowTest, ALostConnectionCountsDownReconnectsAndAsksForTheVersionAgain)
{
    openConnected();
    // Set before the connection drops, so that the countdown already runs with the short step when
    // the tick starts it.
    window->SetCountdownStepForTesting(60);
    server.Drop();
    // The tick must not come earlier: while the flag still says connected, it would only hide the
    // banner and start no countdown.
    ASSERT_TRUE(QTest::qWaitFor([] { return connectionUp.load() == 0; }, 5000));

    window->watchdogClock.FireNow();
    EXPECT_TRUE(window->CountdownRunning());
    // Both conditions are needed. The end of the countdown alone would not show that the banner
    // went away, and a hidden banner alone could be the moment before the first text appears.
    const std::vector<Text> seen =
        watchBanner([&] { return !window->CountdownRunning() && !window->reconnectLabel.GetVisual(); }, 5000);
    const std::vector<Text> expected = {countdown(5), countdown(4), countdown(3), countdown(2), countdown(1)};
    // Only the first five texts are compared; further ones do not fail the test.
    ASSERT_GE(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i], expected[i]);
    }
    // The new attempt hides the banner at once.
    EXPECT_EQ(ControlGetVisual(window->reconnectLabel), 0);
    EXPECT_EQ(connectionUp.load(), 1);
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "version") >= 2; }, 5000));
    // Connections count from zero, so 1 is the second one: the repeated version question went over
    // the new connection, not the dropped one.
    EXPECT_EQ(server.Frames().back().connection, 1u);
}

TEST_F(MainWindowTest, WhileConnectedATickOnlyHidesTheBanner)
{
    openConnected();
    // Shown by hand, so that its disappearance can only come from the tick.
    ControlSetVisual(window->reconnectLabel, 1);
    window->watchdogClock.FireNow();
    EXPECT_FALSE(window->CountdownRunning());
    EXPECT_EQ(ControlGetVisual(window->reconnectLabel), 0);
    // A tick of the other clock is not the watchdog's.
    connectionUp = 0;
    window->idleClock.FireNow();
    EXPECT_FALSE(window->CountdownRunning());
    EXPECT_EQ(ControlGetVisual(window->reconnectLabel), 0);
    // The real connection was never dropped; the shared flag is put back to match it before the
    // fixture cleans up.
    connectionUp = 1;
}

// One row per notice mode. Panel and label are members of the window and fit a member pointer; the
// anchor belongs to a page, so it takes a function that looks it up in the given window. stays
// marks a mode that holds until it is told to fade.
struct NoticeCase
{
    int32_t mode;
    GroupBoxEx W::*box;
    LabelEx W::*label;
    ExuiControl* (*anchor)(W&);
    bool stays;
};

TEST_F(MainWindowTest, ANoticeOfEveryModeFadesInHoldsAndFadesOutOverItsAnchor)
{
    open();
    const int fadeMs = 80;
    const int holdMs = 300;
    window->SetNoticeTimingForTesting(fadeMs, holdMs);
    // Modes 20 and 40 use the panels of 2 and 41 but stay. A row therefore has to leave its panel
    // hidden before a later row shows it again.
    const NoticeCase cases[] = {
        {2,
         &W::noticePanelOutpatient,
         &W::noticeLabelOutpatient,
         [](W& w) -> ExuiControl* { return &PageOf<OutpatientPage>(w).consultationActionBar; },
         false},
        {3,
         &W::noticePanelCharge,
         &W::noticeLabelCharge,
         [](W& w) -> ExuiControl* { return &PageOf<ChargePage>(w).chargeWorkArea; },
         false},
        {4,
         &W::noticePanelPharmacy,
         &W::noticeLabelPharmacy,
         [](W& w) -> ExuiControl* { return &PageOf<PharmacyPage>(w).pharmacyWorkArea; },
         false},
        {41,
         &W::noticePanelPatients,
         &W::noticeLabelPatients,
         [](W& w) -> ExuiControl* { return &PageOf<PatientsPage>(w).patientDetailPages; },
         false},
        {20,
         &W::noticePanelOutpatient,
         &W::noticeLabelOutpatient,
         [](W& w) -> ExuiControl* { return &PageOf<OutpatientPage>(w).consultationActionBar; },
         true},
        {40,
         &W::noticePanelPatients,
         &W::noticeLabelPatients,
         [](W& w) -> ExuiControl* { return &PageOf<PatientsPage>(w).patientDetailPages; },
         true},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        GroupBoxEx& box = window->*c.box;
        const ExuiControl& anchor = *c.anchor(*window);
        const Text text = Text("通知 ") + Text::FromInt(c.mode);
        // Started before the notice is shown, so the measured times can be too long but never too
        // short. That is why the checks below are lower bounds.
        QElapsedTimer clock;
        clock.start();
        window->ShowNotice(text, c.mode);
        EXPECT_EQ(ControlGetVisual(box), 1);
        EXPECT_EQ(ExuiInspector::TextOf(window->*c.label), text);
        // The panel lies one unit inside its anchor at the left, top and right: an anchor 600 wide
        // gives a panel 598 wide. The height is fixed and does not follow the anchor.
        EXPECT_EQ(box.GetLeft(), anchor.GetLeft() + 1);
        EXPECT_EQ(box.GetTop(), anchor.GetTop() + 1);
        EXPECT_EQ(box.GetWidth(), anchor.GetWidth() - 2);
        EXPECT_EQ(box.GetHeight(), 48);
        EXPECT_LT(ControlGetTransparency(box), 255);

        ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetTransparency(box) == 255; }, 2000));
        const qint64 fadedIn = clock.elapsed();
        EXPECT_GE(fadedIn, fadeMs - 20);
        if (c.stays) {
            // 80 + 300 + 100 = 480 ms, counted from full opacity. A notice that fades by itself
            // would have started to do so after 300.
            QTest::qWait(fadeMs + holdMs + 100);
            EXPECT_EQ(ControlGetVisual(box), 1);
            EXPECT_EQ(ControlGetTransparency(box), 255);
            // The loading reply fades it out.
            window->FadeOutNotice(c.mode, 50);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(box) == 0; }, 3000));
            continue;
        }
        // Held at full opacity, then faded out and hidden. A change is seen at the earliest when it happens, perhaps
        // later on a busy machine: each step is bounded from the showing, whose time is known.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetTransparency(box) < 255; }, 3000));
        // Fade-in and hold take 80 + 300 = 380 ms; 60 are allowed for timer inaccuracy, so the
        // fade-out may not be seen before 320.
        EXPECT_GE(clock.elapsed(), fadeMs + holdMs - 60);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(box) == 0; }, 3000));
        // Both fades and the hold take 2 * 80 + 300 = 460 ms, less the same 60, which gives 400.
        EXPECT_GE(clock.elapsed(), 2 * fadeMs + holdMs - 60);
        EXPECT_EQ(ControlGetTransparency(box), 0);
    }
    // A mode without a panel changes nothing.
    window->ShowNotice(Text("无"), 7);
    EXPECT_EQ(ControlGetVisual(window->noticePanelOutpatient), 0);
    EXPECT_EQ(ControlGetVisual(window->noticePanelCharge), 0);
}

// A notice told again while it waits behind one that must be read (a look-up tried again and not read again) is
// shown once, after it.
TEST_F(MainWindowTest, ANoticeToldAgainWhileItWaitsIsShownOnce)
{
    open();
    window->SetNoticeTimingForTesting(10, 150);
    // Each notice shown is held at full opacity between its fades: read once each time the panel reaches it.
    std::vector<std::string> shown;
    bool full = false;
    // Declared after the locals its handler writes to, so it is destroyed first and no timeout can
    // reach them afterwards. At 5 ms a poll, the 150 ms hold is sampled about 30 times.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const bool now = ControlGetVisual(window->noticePanelCharge) == 1
                         && ControlGetTransparency(window->noticePanelCharge) == 255;
        if (now && !full) {
            shown.push_back(ExuiInspector::TextOf(window->noticeLabelCharge).ToUtf8());
        }
        full = now;
    });
    watch.start(5);
    window->ShowNotice(Text("没有读到甲的收费单"), 3);
    // The first notice is still on show, so these three calls all meet a busy panel. Four calls
    // must end in two showings.
    for (int i = 0; i < 3; ++i) {
        window->ShowNotice(Text("没有读到乙的收费单"), 3);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(window->noticePanelCharge) == 0; }, 5000));
    // Each is held 150 ms: a copy still waiting would be shown within this.
    EXPECT_FALSE(QTest::qWaitFor([&] { return shown.size() > 2; }, 1000));
    EXPECT_EQ(shown, (std::vector<std::string>{"没有读到甲的收费单", "没有读到乙的收费单"}));
}

// Words longer than a line (a result still in doubt) are shown whole: they wrap inside the panel, which grows under
// them.
TEST_F(MainWindowTest, ALongNoticeIsShownWhole)
{
    open();
    const std::string words =
        "先前结果未知的收费，收费列表中这一就诊还没有收费；诊所可能仍会办理，请先核对收费列表再决定是否重新收费。";
    window->ShowNotice(Text::FromUtf8(words), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(window->noticePanelCharge) == 1; }, 5000));
    auto* label = qobject_cast<QLabel*>(window->noticeLabelCharge.Widget());
    ASSERT_NE(label, nullptr);
    const QWidget* panel = window->noticePanelCharge.Widget();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(label->text().toStdString(), words);
    // Asks how high the words are when wrapped at the label's present width. The height of 1 << 20
    // is practically no limit, so the result is the full need and not what the label happens to
    // offer.
    const QRect needed =
        label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, label->text());
    EXPECT_TRUE(label->wordWrap());
    EXPECT_LE(needed.height(), label->height()) << "the words are cut";
    // Guards the test itself: if the words fitted on one line, the checks on wrapping and height
    // would prove nothing.
    EXPECT_GT(needed.height(), label->fontMetrics().height()) << "the words were expected on more than one line";
    // geometry() is in the coordinates of the label's parent, rect() in the panel's own. The
    // comparison means something only while the label is a direct child of the panel.
    EXPECT_TRUE(panel->rect().contains(label->geometry())) << "the words lie outside their panel";
}

TEST_F(MainWindowTest, TheNoticeThreadShowsTheNoticeOnTheUiThread)
{
    open();
    window->SetNoticeTimingForTesting(10, 10);
    // Text and mode are set before Start, because the thread takes both from the window. The user
    // value 4 is the notice mode, which selects the pharmacy panel.
    window->noticeText = Text("发药完成！");
    window->noticeThread.SetUserValue(4);
    ASSERT_TRUE(window->noticeThread.Start());
    // This is the UI thread, so it has to keep handling events; blocking here until the thread
    // ends would keep the notice from being shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(window->noticePanelPharmacy) == 1; }, 3000));
    EXPECT_EQ(ExuiInspector::TextOf(window->noticeLabelPharmacy), Text("发药完成！"));
}

// Closes the window as the user would and waits until it is gone.
void closeWindow(W& window)
{
    // The widget is destroyed on closing. QPointer turns null at that moment, where a plain
    // pointer would dangle and could not be tested. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    QPointer<QWidget> top = window.TopWidget();
    top->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top.isNull(); }, 10000));
}

TEST_F(MainWindowTest, ClosingWithAnOpenConsultationDeliversExactlyOneSaveBeforeTheConnectionCloses)
{
    openConnected();
    // The save depends on three things together: a current record number, the same number as
    // loaded, and a visible consultationOpenButton. The next test takes them away in turn.
    PageOf<OutpatientPage>(*window).consultation.currentRecordNumber = Text("MR20240001");
    PageOf<OutpatientPage>(*window).consultation.loadedRecordNumber = Text("MR20240001");
    PageOf<OutpatientPage>(*window).consultation.currentPatientId = Text("P7");
    ControlSetVisual(PageOf<OutpatientPage>(*window).consultationOpenButton, 1);
    SetAttribute_LabelEx(
        PageOf<OutpatientPage>(*window).prescription.prescriptionTotalLabel, LabelEx::kText, Text("¥  36.50 元"));
    SetAttribute_EditBoxEx(PageOf<OutpatientPage>(*window).consultationTotalBox, EditBoxEx::kText, Text("86.5"));
    closeWindow(*window);

    // Frames are counted only after the server has seen the connection close, when no late second
    // save can arrive. The save being the last frame shows that nothing followed it.
    ASSERT_TRUE(server.WaitForClosed(0));
    EXPECT_EQ(CountOfType(server, "outpatient_1009"), 1u);
    const auto frames = server.Frames();
    ASSERT_EQ(TypeOfFrame(frames.back()), "outpatient_1009");
    JsonObject save;
    ASSERT_TRUE(save.Parse(Text::FromUtf8(frames.back().json)));
    EXPECT_EQ(save.GetString("medical_record_number").ToUtf8(), "MR20240001");
    // The record is the one the form builds: no draft, no fee items, one dose.
    JsonObject record;
    // data and amount_details are strings that hold JSON themselves, so each needs a parse of its
    // own.
    ASSERT_TRUE(record.Parse(save.GetString("data")));
    EXPECT_EQ(record.GetString("project_2_number").ToUtf8(), "1");
    EXPECT_TRUE(record.Has("module_list"));
    EXPECT_EQ(record.GetString("project_1").ToUtf8(), "");
    JsonObject amounts;
    ASSERT_TRUE(amounts.Parse(save.GetString("amount_details")));
    EXPECT_EQ(amounts.GetString("item_amount").ToUtf8(), "0.00");
    // The label reads "¥  36.50 元", so the currency sign, spaces and unit are stripped. The charge
    // comes from "86.5" and is brought to two decimals.
    EXPECT_EQ(amounts.GetString("prescription_amount").ToUtf8(), "36.50");
    EXPECT_EQ(amounts.GetString("charge_amount").ToUtf8(), "86.50");
    EXPECT_EQ(app->SubscriberCount(), 0u);
    // The window object is still there after its widget is gone; Id 0 means its clock has stopped.
    EXPECT_EQ(window->watchdogClock.Id(), 0);
}

TEST_F(MainWindowTest, ClosingWithoutAnOpenConsultationSendsNoSave)
{
    struct Case
    {
        const char* name;
        const char* record;
        const char* loaded;
        bool buttonShown;
    };
    const Case cases[] = {{"no record", "", "", true},
                          {"save button hidden", "MR1", "MR1", false},
                          {"the picked visit's record not come yet", "MR1", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case closes its window, so the fixture is rebuilt by hand inside the loop. The
        // first call clears away what SetUp made for the test as a whole.
        TearDown();
        SetUp();
        openConnected();
        PageOf<OutpatientPage>(*window).consultation.currentRecordNumber = Text(c.record);
        PageOf<OutpatientPage>(*window).consultation.loadedRecordNumber = Text(c.loaded);
        ControlSetVisual(PageOf<OutpatientPage>(*window).consultationOpenButton, c.buttonShown ? 1 : 0);
        // Taken before closing: connections count from zero, so the newest is the count less one.
        const size_t connection = server.ConnectionCount() - 1;
        closeWindow(*window);
        ASSERT_TRUE(server.WaitForClosed(connection));
        EXPECT_EQ(CountOfType(server, "outpatient_1009"), 0u);
    }
}

TEST_F(MainWindowTest, ASaveThatCannotBeDeliveredIsToldToTheUser)
{
    open();
    // Dropping makes sense only once the client has connected; otherwise the server would have
    // nothing to drop and the wait below would prove little.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ConnectionCount() >= 1; }, 5000));
    server.Drop();
    ASSERT_TRUE(QTest::qWaitFor([] { return connectionUp.load() == 0; }, 5000));
    std::vector<std::string> told;
    // Answers the box in place of a user, whom the test would otherwise wait for, and keeps the
    // title to show that exactly one box came up.
    MessageBox::SetTestAnswerer([&](const Text& title, const Text&, const TextArray&) {
        told.push_back(title.ToUtf8());
        return 0;
    });
    PageOf<OutpatientPage>(*window).consultation.currentRecordNumber = Text("MR2");
    PageOf<OutpatientPage>(*window).consultation.loadedRecordNumber = Text("MR2");
    ControlSetVisual(PageOf<OutpatientPage>(*window).consultationOpenButton, 1);
    closeWindow(*window);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "门诊操作");
    EXPECT_EQ(CountOfType(server, "outpatient_1009"), 0u);
}

TEST_F(MainWindowTest, AnExceptionEscapingAHandlerIsShownAndEndsTheProcessWithMinusOne)
{
    std::vector<std::string> titles;
    MessageBox::SetTestAnswerer([&](const Text& title, const Text&, const TextArray&) {
        titles.push_back(title.ToUtf8());
        return 0;
    });
    int code = 0;
    // The hook records the exit code instead of ending the process, which would take the test run
    // down with it. It is cleared right after the call because it refers to a local variable and
    // belongs to the class, not to this window.
    W::SetFatalExitForTesting([&](int exitCode) { code = exitCode; });
    W::RunGuarded([]() -> int32_t { throw std::runtime_error("broken"); });
    W::SetFatalExitForTesting({});
    EXPECT_EQ(code, -1);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "运行时异常");
    // Without an exception, the handler's own result is passed through.
    EXPECT_EQ(W::RunGuarded([] { return 5; }), 5);
}

TEST_F(MainWindowTest, AControlHandlerServesOnlyTheControlsInItsTable)
{
    open();
    int clicks = 0;
    window->controlActions.Add(
        ControlEventKind::ButtonClicked, window->promptCloseButton, [&](const ControlEventArgs& args) {
            // An event number other than 0 would add 100, so the count shows a wrong argument as
            // well as a wrong number of calls.
            clicks += args.eventNumber == 0 ? 1 : 100;
            return 7;
        });
    EXPECT_EQ(window->promptCloseButton.Common(0).Deliver(&window->promptCloseButton, nullptr, 0, 1, 2, 0, 0), true);
    EXPECT_EQ(clicks, 1);
    // Another button of the same kind reaches the same handler, which has no row for it.
    EXPECT_TRUE(PageOf<HomePage>(*window).login.signUpSendCodeButton.Common(0).Deliver(
        &PageOf<HomePage>(*window).login.signUpSendCodeButton, nullptr, 0, 1, 2, 0, 0));
    EXPECT_EQ(clicks, 1);
    // Asked directly, the window returns the row's own result, 7; for a control without a row it
    // returns 0.
    EXPECT_EQ(window->ServeControlEvent(ControlEventKind::ButtonClicked, &window->promptCloseButton, {}), 7);
    EXPECT_EQ(window->ServeControlEvent(
                  ControlEventKind::ButtonClicked, &PageOf<HomePage>(*window).login.signUpSendCodeButton, {}),
              0);
}

// Another instance of this user holding the guard of `name`: its lock is taken here, through a file
// description of its own.
class OtherInstance
{
public:
    // Without a lock folder, or when the lock is already taken, the object is still built but
    // Holds() is false. The test has to check that before relying on it.
    explicit OtherInstance(const std::string& name)
    {
        const std::optional<std::filesystem::path> folder = SingleInstance::LockFolder();
        if (!folder) {
            return;
        }
        // flock ties a lock to the open file description, so a second open in the same process is
        // refused just as another process would be. O_CLOEXEC keeps a started program from
        // inheriting the descriptor and with it the lock.
        m_fd = ::open((*folder / SingleInstance::LockFileName(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // LOCK_NB makes a taken lock an immediate failure instead of a wait.
        m_holds = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherInstance()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;
    bool Holds() const { return m_holds; }

private:
    int m_fd = -1;
    bool m_holds = false;
};

TEST_F(MainWindowTest, WhileAnotherInstanceRunsTheCreatedWindowEndsWithCodeZeroBeforeItConnects)
{
    // The process id keeps test runs at the same time apart, and the name differs from the
    // program's own guard. It has to be set before the window opens, as the guard is checked while
    // the window is created.
    const std::string name = "vantiro-test-other-" + std::to_string(::getpid());
    W::SetInstanceNameForTesting(name);
    OtherInstance other(name);
    ASSERT_TRUE(other.Holds());
    // State at the moment of the exit request. The hook returns instead of ending the process, so
    // values read later could hide a connection that was already made.
    struct Exit
    {
        int code;
        int connectionUp;
        size_t connections;
    };
    std::vector<Exit> exits;
    W::SetFatalExitForTesting([&](int code) {
        exits.push_back({code, connectionUp.load(), server.ConnectionCount()});
    });
    open();
    W::SetFatalExitForTesting({});

    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].code, 0);
    // Ended before the client was started: no connection, no subscription, no timer, nothing shown.
    EXPECT_EQ(exits[0].connectionUp, 0);
    EXPECT_EQ(exits[0].connections, 0u);
    EXPECT_EQ(connectionUp.load(), 0);
    EXPECT_EQ(app->SubscriberCount(), 0u);
    EXPECT_EQ(window->watchdogClock.Id(), 0);
    EXPECT_FALSE(window->TopWidget()->isVisible());
    // A connection could still arrive late, so the server is watched for another 300 ms.
    EXPECT_FALSE(server.WaitForConnections(1, std::chrono::milliseconds(300)));
}

TEST(MainWindowInstance, ASecondInstanceExitsWithCodeZeroBeforeItConnects)
{
    // The built program beside the test binary.
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "vantiro";
    if (!std::filesystem::exists(program)) {
        GTEST_SKIP() << "the program is not built";
    }
    if (!SingleInstance::Acquire()) {
        GTEST_SKIP() << "the program is running for this user";
    }
    // This process holds the program's guard, so the program is the second instance.
    const std::string path = program.string();
    // posix_spawn wants non-const argument pointers and a null at the end of the list; path has to
    // outlive the call, as the list only points into it.
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, its id once it has ended and -1 on
    // error, so an error ends the loop too. The limit is 20 seconds.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && clock.elapsed() < 20000) {
        QTest::qWait(20);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the second instance kept running";
    }
    // The exit status has a meaning only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

TEST_F(MainWindowTest, ALoadingNoticeEndsWithItsLastWordAndFadesOutInTwiceItsFadeIn)
{
    open();
    GroupBoxEx& box = window->noticePanelPatients;
    // Mode 40 stays on show until told otherwise, so the fade-out measured below can only come
    // from FinishLoadingNotice.
    window->ShowNotice(Text("正在加载患者信息，请稍后......"), 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetTransparency(box) == 255; }, 2000));
    QElapsedTimer clock;
    clock.start();
    window->FinishLoadingNotice(40, Text("患者资料加载完毕！"), 0);
    EXPECT_EQ(ExuiInspector::TextOf(window->noticeLabelPatients), Text("患者资料加载完毕！"));
    EXPECT_EQ(ControlGetVisual(box), 1);
    // 255 steps of 2 ms by default; a fade-in takes 255 steps of 1 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(box) == 0; }, 3000));
    // 2 * 255 = 510 ms, less 30 for timer inaccuracy: the panel may not be gone before 480.
    EXPECT_GE(clock.elapsed(), 2 * 255 - 30);
    EXPECT_EQ(ControlGetTransparency(box), 0);
}
