#pragma once

#include "common/JsonObject.h"
#include "support/LoopbackServer.h"
#include "support/RsaTestKeys.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <qnamespace.h>

class QMessageBox;

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExuiControl;
class QWindow;
class LoopbackClientApp;
class MainWindow;

// The real program on the real (Xvfb) screen, against the loopback server: started as the entry starts it
// (screen size, layout, created event: maximised, connected), the version answered, and helpers to act and
// look as a person does. Controls are found by layout name, so the fixture does not depend on which class
// holds them. Pages add their own scripted steps on top (see logIn()).
class ScreenWindowFixture : public testing::Test
{
public:
    // How long a wait for what a look-up, list or search brings may last, as the program promises it: the one of its
    // kind ahead of it, then its own answer, each within the look-up bound, and a connection made again in between
    // (the watchdog's period); with a margin for a loaded machine.
    static int lookUpPromisedMs();
    // What a control shows, as a person reads it.
    static std::string textIn(const ExuiControl& control);
    // Waits, at most `ms`, until no input of the person waits any more (held behind kept keys or a load): what they
    // did has been taken. False when some still waits.
    static bool inputServed(int ms = lookUpPromisedMs());

protected:
    ScreenWindowFixture();
    ~ScreenWindowFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Built from the layout, created (maximised, connecting) and shown.
    void showWindow();
    // Started and shown, the version request answered as up to date; waits until the log-in panel is drawn.
    void start();
    // Logs in through the account form: types the account and the password, clicks "登录" where it is drawn,
    // answers the log-in, and waits until the dashboard's first requests have gone out.
    void logIn();

    // The control of that layout name (a test failure when there is none).
    ExuiControl& control(const char* layoutName) const;
    // Where the control is on the screen, as its widgets place it (used to know where to look or click).
    QRect onScreen(const char* layoutName) const;
    // A left click at a point of the screen, delivered to the window as the window system delivers it: Qt finds
    // the widget under the point, so a control that is not drawn there cannot receive it.
    void clickAt(QPoint global);
    // A click at the centre of the control of that layout name, as its widgets place it.
    void clickBox(const char* layoutName);
    // Chooses the entry `utf8` of the combo of that layout name as a person does: a click on the arrow drawn at its
    // right end, then the arrow keys and Enter in the list that drops down.
    void pickFromCombo(const char* layoutName, const char* utf8);
    // What the control of that layout name shows, as a person reads it.
    std::string shown(const char* layoutName) const;
    // Where the timed notices with that text are drawn over the control of that layout name.
    std::vector<QRect> noticesOver(const char* text, const char* layoutName) const;
    // The program's window drawn at that point of the screen: the one the window system gives a click there.
    QWindow* windowAt(QPoint global) const;
    // A double click at a point of the screen, delivered as clickAt delivers a click.
    void doubleClickAt(QPoint global);
    // A double click whose second click comes only after `between` has run, as a person's second click comes after
    // a quick peer has answered the first: the two clicks lie within the double-click interval by their times, so
    // the window system makes them one double click whatever the program did meanwhile.
    void doubleClickAt(QPoint global, const std::function<void()>& between);
    // The mouse wheel turned by `notches` over a point of the screen (positive: towards the person, so a page
    // shows what lies below): the widget drawn there gets it, and what does not take it passes it to its parents.
    void wheelAt(QPoint global, int notches);
    // Closes the main window as the person does by Alt+F4 or the close button of its title bar: the window manager
    // asks the program to close it.
    void closeByWindowManager();
    // Types into an edit box the way an input method commits text.
    void type(const char* layoutName, const char* utf8);
    // Keys to the widget that has the focus, as the window system sends them: text the way an input method
    // commits it (Chinese included) and ASCII text key by key (a failure when no widget has the focus), or one
    // key with its modifiers, delivered to the window (Qt gives it to the widget that has the window's focus).
    void typeText(const char* utf8);
    void typeKeys(const char* ascii);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // ASCII keys at a person's pace, each to the window of the widget that has the focus when it is typed, as the
    // window system sends it: a key 130 ms after the one before, an Enter ('\n') 150 ms after it. Nothing is waited
    // for but the clock: a person typing ahead of the screen does not look at it.
    void typeAtAPersonsPace(const char* ascii);
    // Clicks item `index` of the main navigation bar where it is drawn.
    void clickPage(int index);

    // The first request of `type` the server received from frame `from` on, waiting for it; its index goes to
    // `index` when given.
    std::optional<JsonObject> waitForRequest(const std::string& type, size_t from = 0, size_t* index = nullptr);
    // One message from the server to the client.
    void serverSends(const std::string& json);

    // Answers every message box that opens while it lives by a click on its button of that caption, where it is
    // drawn; `look` sees each box first (its text read, its picture taken).
    class BoxAnswerer
    {
    public:
        BoxAnswerer(ScreenWindowFixture& fixture,
                    const char* caption,
                    std::function<void(const QMessageBox&)> look = {});
        // The texts of the boxes answered, in order.
        const std::vector<std::string>& Texts() const { return m_texts; }
        // The program's message box open now, if any.
        static QMessageBox* OpenBox();

    private:
        QTimer m_watch;
        std::vector<std::string> m_texts;
        const QMessageBox* m_looked = nullptr;
    };

    struct BoxRead
    {
        std::string title;
        std::string text;
    };
    // Waits up to `ms` for the kit's modal box with one button (a box a guard raises from its own timer, say); once
    // it is drawn `seen` runs and its button is clicked where it is drawn. Its text is the one that tells a result
    // unknown, where it shows one. Empty title and text when none came.
    BoxRead readAndAnswerBox(int ms, const std::function<void()>& seen = {});
    // The same for the box that follows `press`: it is watched for from before the press, as the press's own
    // waiting may run the box's loop.
    BoxRead answerBoxAfter(const std::function<void()>& press, int ms, const std::function<void()>& seen = {});

    // Grabs the screen, writes it as `<screen size>-<test name>-<what>.png` and returns it.
    QImage shot(const std::string& what);
    // The size of the screen, "1366x768": what the pictures are named by.
    static std::string sizeName();
    // The inside of the main window on the screen: the area of screenW by screenH the pages are laid out on (below
    // the window manager's title bar, above the panel).
    QRect inside() const;
    // The screen without the panel: where a person sees and reaches what the program draws.
    static QRect workArea();

    // Where the client connects: the loopback server unless a fixture sets another peer before SetUp.
    std::string peerAddress;
    uint16_t peerPort = 0;

    // The screen size the pages are laid out from (screenWidth, screenHeight): the maximised window's inside.
    int screenW = 0;
    int screenH = 0;
    RsaTestKeys keys;
    LoopbackServer server;
    std::unique_ptr<LoopbackClientApp> client;
    MainWindow* window = nullptr;
};
