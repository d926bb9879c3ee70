// The connection watchdog: every 5000 ms tick checks the connection flag; while it is down a banner counts
// down from 5 to 1 a second apart, then a new connection is begun. The countdown runs on the UI thread's
// timer, never by sleeping.
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"

namespace {

using W = MainWindow;

// How soon a reply awaited in order is seen to be overdue: a small part of the shortest bound.
constexpr int32_t kReplyOrderCheckMs = 250;

Text countdownText(int32_t step)
{
    return Text("当前客户端与服务器断开连接了，正在为您重新连接服务器，请稍后......") + Text::FromInt(step);
}

} // namespace

void MainWindow::SetCountdownStepForTesting(int32_t stepMs)
{
    m_countdownStepMs = stepMs;
}

int32_t MainWindow::WatchConnection(void* clock)
{
    if (clock != &watchdogClock) {
        return 0;
    }
    // A tick that comes while a countdown still runs leaves it alone: the countdown ends the tick's work.
    if (m_countdownStep > 0) {
        return 0;
    }
    if (connectionUp.load() == 0) {
        ControlSetVisual(reconnectLabel, 1);
        SetAttribute_LabelEx(reconnectLabel, LabelEx::kText, countdownText(5));
        m_countdownStep = 5;
        if (!m_countdownClock.Tick.IsBound()) {
            m_countdownClock.Tick.Bind(
                [](void* target, void*, int32_t) {
                    return W::RunGuarded([&] {
                        static_cast<W*>(target)->countdownStep();
                        return 0;
                    });
                },
                windowEventTarget);
        }
        m_countdownClock.Start(m_countdownStepMs);
        return 0;
    }
    ControlSetVisual(reconnectLabel, 0);
    return 0;
}

void MainWindow::countdownStep()
{
    if (m_countdownStep <= 0) {
        m_countdownClock.Kill();
        return;
    }
    --m_countdownStep;
    if (m_countdownStep > 0) {
        SetAttribute_LabelEx(reconnectLabel, LabelEx::kText, countdownText(m_countdownStep));
        return;
    }
    finishCountdown();
}

void MainWindow::finishCountdown()
{
    m_countdownClock.Kill();
    m_countdownStep = 0;
    SetAttribute_LabelEx(reconnectLabel, LabelEx::kText, Text("正在监测连接状态......"));
    if (GetVisual_WindowBoxEx(mainWindowBox) == 1 && appInstance != nullptr) {
        appInstance->ConnectServer();
    }
    if (connectionUp.load() == 1) {
        ControlSetVisual(reconnectLabel, 0);
    }
}

// A request whose reply is overdue leaves every later reply of its kind unpaired or paired with the wrong request: the
// connection is ended and made again (core/RequestsInFlight.h). A press guard ends it too at its own bound; this
// covers the look-ups, lists and searches, and gives up what was kept for a connection that did not come.
void MainWindow::startReplyOrderCheck()
{
    if (!m_replyOrderClock.Tick.IsBound()) {
        m_replyOrderClock.Tick.Bind(
            [](void*, void*, int32_t) {
                return W::RunGuarded([] {
                    RequestsInFlight::OnTheConnection().Tick(std::chrono::steady_clock::now());
                    return 0;
                });
            },
            windowEventTarget);
    }
    m_replyOrderClock.Start(kReplyOrderCheckMs);
}
