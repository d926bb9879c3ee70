#include "support/screen/ScreenWindowFixture.h"

#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/KeyHold.h"
#include "common/exui/MessageBox.h"
#include "common/exui/WindowBoxEx.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/XcbProperties.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

using W = MainWindow;

constexpr int32_t kLabelText = 7;

std::string frameType(const LoopbackServer::Frame& frame)
{
    JsonObject message;
    message.Parse(Text::FromUtf8(frame.json));
    return message.GetString("type").ToUtf8();
}

} // namespace

ScreenWindowFixture::ScreenWindowFixture() = default;
ScreenWindowFixture::~ScreenWindowFixture() = default;

void ScreenWindowFixture::SetUp()
{
    LoginSession::account = Text();
    LoginSession::password = Text();
    LoginSession::openId = Text();
    LoginSession::clinicId = Text();
    LoginSession::loggedIn = 0;
    // A window starts as the program does, with no print template chosen by a page of an earlier test.
    printTemplateKind = Text();
    W::SetInstanceNameForTesting("vantiro-test-screen-" + std::to_string(::getpid()));
    ProgramFolder::SetForTesting(Text::FromUtf8(keys.Folder().string() + "/"));
    SetPasswordKeyFolder(keys.Folder());
    client = peerPort != 0 ? std::make_unique<LoopbackClientApp>(peerAddress, peerPort)
                           : std::make_unique<LoopbackClientApp>(server);
    window = client->Window();
    ASSERT_NE(window, nullptr);
}

void ScreenWindowFixture::TearDown()
{
    // Keys kept for an answer still on its way would be given to the next test's window: a test that ends while an
    // Enter waits lets it be taken, or given up at its search's bound, first.
    EXPECT_TRUE(inputServed()) << "keys still wait at the end";
    if (window != nullptr && window->TopWidget() != nullptr) {
        delete window->TopWidget();
    }
    client.reset();
    window = nullptr;
    connectionUp = 0;
    LoginSession::loggedIn = 0;
    ProgramFolder::SetForTesting(Text());
}

void ScreenWindowFixture::showWindow()
{
    // As the program's start does it: the work area's size first, then the window, whose inside, once the window
    // manager has maximised it, is the screen the pages are laid out on.
    const MainWindowHost::ScreenSize screen = window->PrimaryScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
    window->LayOutFromMaximisedWindow();
    Text error;
    ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
    window->Box()->RaiseCreated();
    QWidget* top = window->TopWidget();
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    // The window manager maximises the window after it is shown: its frame then fills the work area, and the pages
    // have been laid out again from its inside.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return top->frameGeometry() == top->screen()->availableGeometry() && top->width() == screenWidth
                   && top->height() == screenHeight;
        },
        lookUpPromisedMs()))
        << "the window is not maximised on the work area: frame " << top->frameGeometry().height() << " high, inside "
        << top->width() << "x" << top->height() << ", pages laid out for " << screenWidth << "x" << screenHeight;
    screenW = screenWidth;
    screenH = screenHeight;
}

QRect ScreenWindowFixture::inside() const
{
    const QWidget* top = window->TopWidget();
    return QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
}

QRect ScreenWindowFixture::workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string ScreenWindowFixture::sizeName()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return std::to_string(screen->geometry().width()) + "x" + std::to_string(screen->geometry().height());
}

void ScreenWindowFixture::start()
{
    showWindow();
    if (HasFatalFailure()) {
        return;
    }
    size_t version = 0;
    ASSERT_TRUE(waitForRequest("version", 0, &version).has_value());
    serverSends(R"({"type":"version","version":")" + clientVersion.ToUtf8()
                + R"(","name":"Vantiro 中医诊所管理系统"})");
    ExuiControl& versionLabel = control("标签EX_软件版本号");
    ASSERT_TRUE(QTest::qWaitFor([&] { return versionLabel.GetAttribute(kLabelText).ToText() == clientVersion; },
                                lookUpPromisedMs()));
}

void ScreenWindowFixture::logIn()
{
    type("编辑框EX_登录账号", "13800000000");
    type("编辑框EX_登录密码", "secret");
    const size_t before = server.FrameCount();
    clickAt(onScreen("按钮EX_登录账号").center());
    ASSERT_TRUE(waitForRequest("logon", before).has_value());
    serverSends(R"({"type":"logon","state":"1","Clinic_ID":"77","ClinicName":"仁心堂中医诊所","openid":"",)"
                R"("nickname":"","headimgurl":""})");
    ASSERT_TRUE(waitForRequest("outpatient_101", before).has_value());
    ASSERT_TRUE(LoginSession::loggedIn == 1);
}

ExuiControl& ScreenWindowFixture::control(const char* layoutName) const
{
    ExuiControl* found = ExuiTestDriver::Find(*window, layoutName);
    if (found == nullptr) {
        throw std::runtime_error(std::string("no control ") + layoutName);
    }
    return *found;
}

QRect ScreenWindowFixture::onScreen(const char* layoutName) const
{
    const QWidget* w = control(layoutName).Widget();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

void ScreenWindowFixture::clickBox(const char* layoutName)
{
    clickAt(onScreen(layoutName).center());
}

std::string ScreenWindowFixture::textIn(const ExuiControl& control)
{
    return ExuiInspector::TextOf(control).ToUtf8();
}

bool ScreenWindowFixture::inputServed(int ms)
{
    return QTest::qWaitFor([] { return !KeyHold::KeysWait(); }, ms);
}

std::string ScreenWindowFixture::shown(const char* layoutName) const
{
    return textIn(control(layoutName));
}

std::vector<QRect> ScreenWindowFixture::noticesOver(const char* text, const char* layoutName) const
{
    const QRect over = onScreen(layoutName);
    std::vector<QRect> found;
    for (const QFrame* notice : window->TopWidget()->findChildren<QFrame*>(QStringLiteral("exuiNotification"))) {
        const auto* label = notice->findChild<QLabel*>(QStringLiteral("exuiNotificationText"));
        const QRect drawn(notice->mapToGlobal(QPoint(0, 0)), notice->size());
        if (notice->isVisible() && label != nullptr && label->text() == QString::fromUtf8(text)
            && drawn.intersects(over)) {
            found.push_back(drawn);
        }
    }
    return found;
}

QWindow* ScreenWindowFixture::windowAt(QPoint global) const
{
    // The program's own window that is drawn at the point (another one, a print window, may lie over the main
    // window); the main window when none is.
    QWindow* shown = QGuiApplication::topLevelAt(global);
    return shown != nullptr ? shown : window->TopWidget()->windowHandle();
}

namespace {

// What a loaded machine (two cores, another build beside the tests) adds to what the program promises.
constexpr int kLoadedMarginMs = 5000;

} // namespace

int ScreenWindowFixture::lookUpPromisedMs()
{
    return static_cast<int>(2 * RequestsInFlight::LookUpBound().count()) + MainWindow::kWatchdogPeriodMs
           + kLoadedMarginMs;
}

void ScreenWindowFixture::clickAt(QPoint global)
{
    QWindow* handle = windowAt(global);
    const QPoint local = handle->mapFromGlobal(global);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, local);
    QTest::qWait(0);
}

void ScreenWindowFixture::doubleClickAt(QPoint global)
{
    QWindow* handle = windowAt(global);
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(global));
    QTest::qWait(0);
}

void ScreenWindowFixture::doubleClickAt(QPoint global, const std::function<void()>& between)
{
    // The clicks' times are the window system's: the second follows the first by a fraction of the interval in
    // which two clicks make a double click, however long `between` takes.
    constexpr int kApartMs = 100;
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    const auto click = [&](int at) {
        QWindow* handle = windowAt(global);
        const QPointF local = handle->mapFromGlobal(QPointF(global));
        qt_handleMouseEvent(
            handle, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, at);
        qt_handleMouseEvent(
            handle, local, QPointF(global), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, at);
    };
    click(first);
    QTest::qWait(0);
    between();
    click(first + kApartMs);
    // Later clicks of the test are clicks of their own, not a third click of this one.
    QTest::lastMouseTimestamp = first + kApartMs + QTest::mouseDoubleClickInterval;
    QTest::qWait(0);
}

void ScreenWindowFixture::wheelAt(QPoint global, int notches)
{
    ASSERT_NE(QApplication::widgetAt(global), nullptr) << "nothing drawn at " << global.x() << "," << global.y();
    // To the window drawn there, as the window system hands it: the window passes it on to what it draws there.
    QWindow* handle = windowAt(global);
    ExuiTestDriver::TurnWheelInWindow(handle, handle->mapFromGlobal(QPointF(global)), notches);
    QTest::qWait(0);
}

void ScreenWindowFixture::closeByWindowManager()
{
    // What Alt+F4 or the close button of the title bar has the window manager do: it asks the program to close the
    // window with a WM_DELETE_WINDOW message, which the window system hands the program as the window's close. The
    // message goes as the window manager sends it; asked through the window manager (_NET_CLOSE_WINDOW), openbox now
    // and then sends none while the machine is loaded, and the close a person made would never have been.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << "no connection to the display";
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = static_cast<xcb_window_t>(window->TopWidget()->winId());
    request.type = InternAtom(connection, "WM_PROTOCOLS");
    request.data.data32[0] = InternAtom(connection, "WM_DELETE_WINDOW");
    request.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, request.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    EXPECT_EQ(error, nullptr) << "the close was not sent: X error " << (error != nullptr ? error->error_code : 0);
    std::free(error);
    xcb_disconnect(connection);
    QTest::qWait(0);
}

namespace {

QWidget* focused()
{
    QWidget* widget = QApplication::focusWidget();
    if (widget == nullptr) {
        ADD_FAILURE() << "no widget has the focus";
    }
    return widget;
}

} // namespace

void ScreenWindowFixture::typeText(const char* utf8)
{
    if (QWidget* widget = focused()) {
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(utf8));
        QApplication::sendEvent(widget, &commit);
        QTest::qWait(0);
    }
}

void ScreenWindowFixture::typeKeys(const char* ascii)
{
    if (QWidget* widget = focused()) {
        QTest::keyClicks(widget, QString::fromLatin1(ascii));
        QTest::qWait(0);
    }
}

void ScreenWindowFixture::typeAtAPersonsPace(const char* ascii)
{
    constexpr int kBetweenKeysMs = 130;
    constexpr int kBeforeEnterMs = 150;
    for (const char* key = ascii; *key != '\0'; ++key) {
        const bool enter = *key == '\n';
        if (key != ascii) {
            QTest::qWait(enter ? kBeforeEnterMs : kBetweenKeysMs);
        }
        QWidget* widget = focused();
        QWindow* typedInto = widget == nullptr ? nullptr : widget->window()->windowHandle();
        if (typedInto == nullptr) {
            return;
        }
        if (enter) {
            QTest::keyClick(typedInto, Qt::Key_Return);
        } else {
            QTest::keyClick(typedInto, *key);
        }
    }
    QTest::qWait(0);
}

void ScreenWindowFixture::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window->TopWidget()->windowHandle(), key, modifiers);
    QTest::qWait(0);
}

void ScreenWindowFixture::clickPage(int index)
{
    QList<QToolButton*> buttons = window->mainNavBar.Widget()->findChildren<QToolButton*>();
    std::sort(buttons.begin(), buttons.end(), [](const QToolButton* a, const QToolButton* b) {
        const QPoint pa = a->mapToGlobal(QPoint(0, 0));
        const QPoint pb = b->mapToGlobal(QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    ASSERT_GT(buttons.size(), index);
    const QToolButton* button = buttons[index];
    clickAt(button->mapToGlobal(button->rect().center()));
}

void ScreenWindowFixture::type(const char* layoutName, const char* utf8)
{
    ExuiTestDriver::TypeCommitted(control(layoutName), Text::FromUtf8(utf8));
}

std::optional<JsonObject> ScreenWindowFixture::waitForRequest(const std::string& type, size_t from, size_t* index)
{
    for (size_t i = from;; ++i) {
        // The client's replies reach it through this thread's event loop, so the wait turns it.
        const bool arrived = QTest::qWaitFor([&] { return server.FrameCount() > i; }, 5000);
        const std::optional<LoopbackServer::Frame> frame =
            arrived ? server.WaitForFrame(i, std::chrono::milliseconds(0)) : std::nullopt;
        if (!frame) {
            std::string seen;
            for (const LoopbackServer::Frame& f : server.Frames()) {
                seen += frameType(f) + " ";
            }
            ADD_FAILURE() << "no request " << type << " from frame " << from << "; received: " << seen;
            return std::nullopt;
        }
        if (frameType(*frame) == type) {
            JsonObject message;
            message.Parse(Text::FromUtf8(frame->json));
            if (index != nullptr) {
                *index = i;
            }
            return message;
        }
    }
}

void ScreenWindowFixture::serverSends(const std::string& json)
{
    ASSERT_TRUE(server.SendJson(json));
}

QImage ScreenWindowFixture::shot(const std::string& what)
{
    const QImage picture = ScreenShots::Grab();
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // A test of a table of cases is named "Test/Case": the picture's name keeps it without making a folder of it.
    std::string testName = test->name();
    std::replace(testName.begin(), testName.end(), '/', '-');
    const std::string name = sizeName() + "-" + testName + "-" + what;
    const std::string path = ScreenShots::Save(picture, name);
    EXPECT_FALSE(path.empty()) << "could not write " << name;
    return picture;
}

ScreenWindowFixture::BoxAnswerer::BoxAnswerer(ScreenWindowFixture& fixture,
                                              const char* caption,
                                              std::function<void(const QMessageBox&)> look)
{
    m_watch.setInterval(20);
    QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this, &fixture, caption, look = std::move(look)] {
        QMessageBox* box = OpenBox();
        if (box == nullptr) {
            m_looked = nullptr;
        }
        // Clicked again while it stays open: a click before the window system has drawn it reaches nothing.
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        if (m_looked != box) {
            m_looked = box;
            m_texts.push_back(box->text().toStdString());
            if (look) {
                look(*box);
            }
        }
        for (const QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->text() == QString::fromUtf8(caption)) {
                fixture.clickAt(button->mapToGlobal(button->rect().center()));
                return;
            }
        }
    });
    m_watch.start();
}

QMessageBox* ScreenWindowFixture::BoxAnswerer::OpenBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
            return qobject_cast<QMessageBox*>(widget);
        }
    }
    return nullptr;
}

ScreenWindowFixture::BoxRead ScreenWindowFixture::readAndAnswerBox(int ms, const std::function<void()>& seen)
{
    return answerBoxAfter({}, ms, seen);
}

ScreenWindowFixture::BoxRead
ScreenWindowFixture::answerBoxAfter(const std::function<void()>& press, int ms, const std::function<void()>& seen)
{
    BoxRead read;
    bool answered = false;
    QPoint boxCentre;
    // The box is modal: it is read and answered from a timer that runs inside its loop.
    QTimer reader;
    reader.setInterval(50);
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        QWidget* box = BoxAnswerer::OpenBox();
        if (box == nullptr || answered || !QTest::qWaitForWindowExposed(box)) {
            return;
        }
        reader.stop();
        boxCentre = box->mapToGlobal(box->rect().center());
        read.title = box->windowTitle().toStdString();
        for (const QObject* child : box->findChildren<QObject*>()) {
            const QString shownText = child->property("text").toString();
            if (shownText.contains(QStringLiteral("结果未知"))) {
                read.text = shownText.toStdString();
            }
        }
        if (seen) {
            seen();
        }
        const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        if (buttons.size() != 1) {
            ADD_FAILURE() << "the box has " << buttons.size() << " buttons";
            box->close();
        } else {
            clickAt(buttons.front()->mapToGlobal(buttons.front()->rect().center()));
        }
        answered = true;
    });
    reader.start();
    if (press) {
        press();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered && BoxAnswerer::OpenBox() == nullptr; }, ms))
        << "no box was answered";
    // The window system lets the box's frame go a moment after the box: until then a click there reaches nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::widgetAt(boxCentre) != nullptr; }, lookUpPromisedMs()));
    return read;
}

void ScreenWindowFixture::pickFromCombo(const char* layoutName, const char* utf8)
{
    const QRect box = onScreen(layoutName);
    const QPoint arrow(box.right() - 8, box.center().y());
    ASSERT_NE(QApplication::widgetAt(arrow), nullptr) << "nothing of " << layoutName << " is drawn at its arrow";
    clickAt(arrow);
    auto* combo = qobject_cast<QComboBox*>(control(layoutName).Widget());
    ASSERT_NE(combo, nullptr) << layoutName;
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, lookUpPromisedMs()))
        << layoutName << " did not drop down";
    const int index = combo->findText(QString::fromUtf8(utf8));
    ASSERT_GE(index, 0) << utf8 << " is not offered by " << layoutName;
    // The dropped-down list has the keyboard: the arrow keys walk to the entry and Enter takes it.
    QAbstractItemView* list = combo->view();
    QWidget* focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : list;
    const int from = std::max(0, list->currentIndex().row());
    for (int step = from; step < index; ++step) {
        QTest::keyClick(focused, Qt::Key_Down);
    }
    for (int step = from; step > index; --step) {
        QTest::keyClick(focused, Qt::Key_Up);
    }
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, lookUpPromisedMs()))
        << "the list of " << layoutName << " stayed open";
    EXPECT_EQ(combo->currentText().toStdString(), utf8) << layoutName;
}
