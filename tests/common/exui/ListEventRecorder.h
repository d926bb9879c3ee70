/*
 * Records the events of a list control so that a test can compare them with what it expects.
 * Attach() binds handlers through one shared event target; each handler casts the target it is
 * given back to the recorder and appends the delivered numbers to a public vector, so entries
 * stand in the order of arrival. Every handler returns 0.
 */
#pragma once

#include "common/EventTarget.h"
#include "common/exui/ExuiControl.h"

#include <array>
#include <cstdint>
#include <vector>

// Binds a list's element, item, double-click and key-down events and keeps what they delivered.
class ListEventRecorder
{
public:
    struct Raised
    {
        int32_t eventNumber;
        std::array<int32_t, 4> values;
    };

    ListEventRecorder()
        : m_holder(EventTarget::Create(this))
    {}
    // Closes the event target along with the recorder, because its handlers write into this
    // object's vectors.
    ~ListEventRecorder() { m_holder->CloseForOwnerDestruction(); }
    // A copy would share the event target, while the handlers went on writing to the first
    // recorder.
    ListEventRecorder(const ListEventRecorder&) = delete;
    ListEventRecorder& operator=(const ListEventRecorder&) = delete;

    // The caller passes the numbers of the selection and double-click events, which are bound as
    // the control's own events.
    void Attach(ExuiControl& control, int itemSelected, int doubleClicked)
    {
        control.BindElement(
            [](void* target,
               void*,
               int32_t,
               ExuiControl*,
               int32_t a,
               int32_t b,
               int32_t c,
               int32_t d,
               int32_t e,
               int32_t f,
               int32_t g,
               int32_t h) {
                // Keeps all eight values in the order delivered, without the event number.
                static_cast<ListEventRecorder*>(target)->elements.push_back({a, b, c, d, e, f, g, h});
                return 0;
            },
            m_holder);
        control.BindOwn(itemSelected, ownHandler(&ListEventRecorder::selected), m_holder);
        control.BindOwn(doubleClicked, ownHandler(&ListEventRecorder::doubleClicks), m_holder);
        control.BindCommon(
            11,
            [](void* target, void*, int32_t, ExuiControl*, int32_t number, int32_t a, int32_t b, int32_t c, int32_t d) {
                static_cast<ListEventRecorder*>(target)->keys.push_back({number, {a, b, c, d}});
                return 0;
            },
            m_holder);
    }

    std::vector<std::array<int32_t, 8>> elements;
    std::vector<Raised> selected;
    std::vector<Raised> doubleClicks;
    std::vector<Raised> keys;

private:
    using Field = std::vector<Raised> ListEventRecorder::*;

    // Builds one handler for either vector: the member pointer is captured by value and applied to
    // the recorder found through target, so the handler holds no recorder itself.
    static ControlEvent::Handler ownHandler(Field field)
    {
        return [field](void* target,
                       void*,
                       int32_t,
                       ExuiControl*,
                       int32_t number,
                       int32_t a,
                       int32_t b,
                       int32_t c,
                       int32_t d) {
            (static_cast<ListEventRecorder*>(target)->*field).push_back({number, {a, b, c, d}});
            return 0;
        };
    }

    EventTarget* m_holder;
};
