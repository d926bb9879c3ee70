#pragma once

#include "common/EventSlot.h"

#include <cstdint>
#include <memory>

class QTimer;

// A clock object of the main window: periodic ticks on the UI thread (a Qt timer of the thread that starts
// it), each raising `Tick`. The id is 0 while no timer runs, as the window's created and closing handlers
// test it. Create, start and kill it on the UI thread.
class Timer
{
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Kills a running timer first, then ticks every `periodMs`; gives the new id (never 0).
    int32_t Start(int32_t periodMs);
    // Stops the ticks and sets the id to 0; nothing when no timer runs.
    void Kill();
    int32_t Id() const { return m_id; }
    int32_t Period() const { return m_period; }

    // Raises one tick now, as the timer would (tests drive the clock with it instead of waiting).
    void FireNow();

    EventSlot<> Tick;

private:
    std::unique_ptr<QTimer> m_timer;
    int32_t m_id = 0;
    int32_t m_period = 0;
};
