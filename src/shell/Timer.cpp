/*
 * Runs a periodic tick on a Qt timer and gives each start a new id from one counter shared by all
 * Timer objects.
 */
#include "shell/Timer.h"

#include <QTimer>

#include <atomic>

namespace {

std::atomic<int32_t> lastTimerId{0};

} // namespace

Timer::Timer() = default;

Timer::~Timer()
{
    Kill();
    Tick.Unbind();
}

int32_t Timer::Start(int32_t periodMs)
{
    Kill();
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(periodMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { FireNow(); });
    m_timer->start();
    m_period = periodMs;
    int32_t id = 0;
    // The counter can wrap round to 0, which means no timer, so that value is skipped.
    while (id == 0) {
        id = ++lastTimerId;
    }
    m_id = id;
    return m_id;
}

void Timer::Kill()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    m_id = 0;
    m_period = 0;
}

void Timer::FireNow()
{
    Tick.Deliver(this);
}
