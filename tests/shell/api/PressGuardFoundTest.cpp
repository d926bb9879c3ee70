#include "charge/ChargePage.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/MessageBox.h"
#include "core/Requests.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// What a list shows of a result told unknown may come while its box is still open: the list is asked again once the
// connection is back all the same, and a form found taken stays shut to another press once the box is closed.

namespace {

using ExuiTestDriver::WaitFor;

class PressGuardFound : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openConnected();
        PressGuard::SetReplyBound(std::chrono::minutes(10));
    }

    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        MainWindowFixture::TearDown();
    }

    ExuiControl& button() const { return PageOf<ChargePage>(*window).checkout.settleButton; }

    static void send(const char* record)
    {
        Request_outpatient_2002(Text(record), Text(), Text(), Text(), Text(), Text(), Text(), Text(), Text());
    }

    static QMessageBox* openBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
                return qobject_cast<QMessageBox*>(widget);
            }
        }
        return nullptr;
    }

    // Drops the connection while the guard's request is on its way; once the box that tells the result unknown is
    // open, `whileOpen` runs inside its loop (until it returns true), and then the box is answered.
    void dropAndWhileOpen(PressGuard& guard, const std::function<bool()>& whileOpen)
    {
        QTimer look;
        look.setInterval(20);
        bool answered = false;
        std::optional<std::chrono::steady_clock::time_point> opened;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QMessageBox* box = openBox();
            if (box == nullptr || !box->isVisible() || answered) {
                return;
            }
            if (!opened) {
                opened = std::chrono::steady_clock::now();
            }
            // The box is answered in any case before the test's wait ends, so that a failure ends the test.
            if (!whileOpen() && std::chrono::steady_clock::now() - *opened < std::chrono::seconds(10)) {
                return;
            }
            answered = true;
            box->buttons().front()->click();
        });
        look.start();
        ASSERT_TRUE(guard.Begin("outpatient_2002"));
        send("MZ-1");
        server.Drop();
        ASSERT_TRUE(WaitFor([&] { return answered && openBox() == nullptr; }, 20000)) << "the box stayed open";
    }

private:
    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
};

} // namespace

// The box is read for as long as the person likes: the connection comes back meanwhile, and the list is asked for
// again then, not only once the box is closed.
TEST_F(PressGuardFound, TheListIsAskedAgainOnceTheConnectionIsBackWhileTheBoxIsOpen)
{
    PressGuard guard(*window, {&button()});
    int listsShown = 0;
    guard.OnResultUnknown([&] { ++listsShown; });
    bool reconnecting = false;
    int listsWhileOpen = 0;
    dropAndWhileOpen(guard, [&] {
        if (!reconnecting) {
            reconnecting = true;
            app->ConnectServer();
        }
        listsWhileOpen = listsShown;
        return listsShown == 2;
    });
    EXPECT_EQ(listsWhileOpen, 2) << "the list was not asked for again while the box was open";
}

// A form that still shows what its list found taken stays shut to another press after its box is closed, as after a
// reply that took it, until it holds a new entry; one its list does not show yet stays in doubt, and takes the press
// again (which asks first).
TEST_F(PressGuardFound, AResultFoundTakenKeepsItsButtonsShutUntilTheFormHoldsANewEntry)
{
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "not shown yet");
        PressGuard guard(*window, {&button()});
        dropAndWhileOpen(guard, [&] {
            if (taken) {
                guard.FoundTaken();
            } else {
                guard.Found(false);
            }
            return true;
        });
        EXPECT_EQ(guard.InDoubt(), !taken);
        EXPECT_EQ(button().GetDisabled(), taken);
        EXPECT_EQ(guard.Busy(), taken);
        guard.Release();
        EXPECT_FALSE(button().GetDisabled());
        EXPECT_FALSE(guard.Busy());
        app->ConnectServer();
        ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }, 10000));
    }
}
