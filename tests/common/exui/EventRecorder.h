/*
 * Offers one handler that appends each event it receives to a list, which a test then filters by
 * number and sender; the destructor closes the target because handlers reach the recorder through
 * a plain pointer.
 */
#pragma once

#include "common/EventTarget.h"
#include "common/exui/ExuiControl.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

// Records every event bound through it: sender, event number and the values.
struct EventRecorder
{
    struct Raised
    {
        void* sender;
        int32_t number;
        // The handler's last four arguments in order, so values[2] is c.
        std::array<int32_t, 4> values;
    };

    EventRecorder()
        : holder(EventTarget::Create(this))
    {}
    ~EventRecorder() { holder->CloseForOwnerDestruction(); }
    // A copy would share the holder, and both destructors would then close it.
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    ControlEvent::Handler Handler()
    {
        return [](void* target,
                  void* sender,
                  int32_t,
                  ExuiControl* record,
                  int32_t number,
                  int32_t a,
                  int32_t b,
                  int32_t c,
                  int32_t d) {
            auto* self = static_cast<EventRecorder*>(target);
            // The control is passed twice, and both pointers must be the same object.
            EXPECT_EQ(record, sender);
            self->raised.push_back({sender, number, {a, b, c, d}});
            return 0;
        };
    }
    void Common(ExuiControl& control, int index) { control.BindCommon(index, Handler(), holder); }
    void Own(ExuiControl& control, int index) { control.BindOwn(index, Handler(), holder); }

    // The events with that number (of that sender, when given), in order.
    std::vector<Raised> Of(int32_t number, const void* sender = nullptr) const
    {
        std::vector<Raised> found;
        for (const Raised& r : raised) {
            if (r.number == number && (!sender || r.sender == sender)) {
                found.push_back(r);
            }
        }
        return found;
    }

    EventTarget* holder;
    std::vector<Raised> raised;
};

// A kind's own events are numbered after the common ones: index 2 becomes kCount + 2.
constexpr int32_t OwnNumber(int index)
{
    return ExuiCommonEvent::kCount + index;
}
