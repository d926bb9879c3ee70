#pragma once

#include "common/Text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class ExuiControl;
class PageHost;
class PressGuardHost;
class ServerReply;
struct StoringRequest;

// One press, one request, for the requests that store something (core/StoringRequests.h: a new record, a booking, a
// payment, a change, a deletion). From the press that sends one until its reply no press sends it again, and the
// buttons that send it are disabled, so that a person sees it is on its way. A reply that says the clinic took what
// the form shows may keep them disabled until the form holds a new entry, since the second click of a double click
// can come after a quick reply.
//
// When the connection drops, or no reply comes within the bound, while a request is on its way, nobody can say
// whether the clinic stored it: the guard refreshes the list it would land in where that list stands (again once the
// connection is back), tells the person in a box on the page they are on that the result is unknown and which list
// shows it, and only then takes presses again. The person keeps their page, the sheet or form they opened and the
// row they chose: nothing is shown or picked for them. What becomes of the request, learnt from the list (Found) or
// from its late reply (TellLate), is told once, through that result's own entry: in that box while it is open, its
// words replaced, or else on the page the person is on. A reply that did not come
// in time leaves the order of the connection's replies in doubt, so the guard has the connection ended and made again
// (core/RequestsInFlight.h): nothing sent later is ever paired with it.
//
// A reply belongs to its request (core/RequestsInFlight.h): only the reply to the request this guard sent last ends
// it. The late reply of a request told unknown ends nothing here; its handler refreshes the list and leaves the form
// alone. A press while the connection is down sends nothing, and the person is told it was not sent.
class PressGuard
{
public:
    PressGuard(PressGuardHost& host, std::initializer_list<ExuiControl*> buttons);
    // A page's guard: the main window is its host.
    PressGuard(PageHost& host, std::initializer_list<ExuiControl*> buttons);
    PressGuard(const PressGuard&) = delete;
    PressGuard& operator=(const PressGuard&) = delete;
    ~PressGuard();

    // A press sends nothing now: the request is on its way, or the form it sent was taken and is still shown.
    bool Busy() const { return m_state != State::Free; }
    bool Pending() const { return m_state == State::Pending; }
    // A request of `type` is the one on its way: for a guard over presses that send different requests, whose
    // replies each end only their own.
    bool Awaits(std::string_view type) const;
    // A request of `type`, one of the storing requests, is about to leave: true when it may, and then it must be sent
    // at once. False while the connection is down: the person has been told that nothing was sent, and nothing is.
    // `same` names what the request is about (a visit's number, a receipt's lines, a new entry's name): while a result
    // of `type` naming the same (or either naming nothing) is in doubt, the person is asked first whether to send it
    // again, since it may then be done twice; false when they cancel, and nothing is sent.
    [[nodiscard]] bool Begin(std::string_view type, const Text& same = Text());
    // Whether a press of `type` naming `same` would send again a request whose result is still in doubt.
    static bool Repeats(std::string_view type, const Text& same);
    // A reply of the guard's type has come: true when it answers the request on its way, which it ends (refused, the
    // buttons take presses again; `taken`, they stay disabled until Release). False for any other reply, such as the
    // late reply of an earlier request whose result was told unknown: that changes nothing here.
    bool End(const ServerReply& reply, bool taken = false);
    // Ends the request on its way by another reply than its own: for a request whose own reply is not read, such as
    // the save that the list asked for after it answers.
    void EndUnpaired(bool taken = false);
    // The reply answers a request whose result the person was told is unknown, or one the desk never sent: it may
    // refresh the list the request lands in, but changes no form.
    static bool IsLate(const ServerReply& reply);
    // The form holds a new entry: a taken request's buttons take presses again, at once or, while the request is
    // still on its way, once its reply has come.
    void Release();
    // Asks the clinic again for the list the request lands in, refreshed where it stands (the page, its sub-page,
    // the open sheet and the chosen row stay as the person left them); runs when the result became unknown and,
    // after a dropped connection, once more when the connection is back.
    void OnResultUnknown(std::function<void()> showList) { m_showList = std::move(showList); }
    // What runs instead when the connection is back after a drop, where refreshing the list again would undo what
    // the person has opened since.
    void OnReconnected(std::function<void()> refresh) { m_refreshAfterReconnect = std::move(refresh); }
    // Asks the list again, and nothing else, while the result is in doubt: at the recheck times (RecheckTimes) after
    // it was told unknown, until the list shows it done. Without it the list is read only when asked anyway.
    void OnRecheck(std::function<void()> askList) { m_recheck = std::move(askList); }

    // Why a result is unknown, as the person is told.
    enum class Cause
    {
        // The network dropped the connection.
        ConnectionDropped,
        // The desk ended the connection and made it again: a reply awaited in order did not come, or a frame could
        // not be read.
        ConnectionRemade,
        // No reply to this request within the bound.
        NoReply,
    };

    // The list asked for again after this guard's result was told unknown shows what became of it: `done`, the clinic
    // did it, told once and the result settled. Otherwise the list shows it not done yet, which proves nothing: the
    // clinic may still hold the request, or receive it after the desk ended its connection. That is told once, in
    // the words of InDoubtText, and the result stays in doubt: the page goes on reading its list (asked at the recheck
    // times, and whenever it is asked anyway) until it shows it done. Only a reply that refuses it says "not done"
    // (TellLate). Told through that result's own entry: in the box that told it unknown, its words replaced, while
    // that box is open; once it is closed, on the page the person is on (Place). Nothing when no result of this guard
    // waits to be found out, or its late reply told it.
    void Found(bool done);
    // Found(true), where the form still shows what the clinic is now known to have taken: as after a reply that took
    // it, its buttons stay shut until the form holds a new entry (Release).
    void FoundTaken();
    // The newest result of this guard told unknown waits to be found out: the page looks for it in its list.
    bool InDoubt() const;
    // The same for the newest result of `type` told unknown, whichever guard or window sent it: for a list whose
    // page no longer holds the guard (a window closed while its request was on its way).
    static void FoundOf(std::string_view type, bool done);
    // The late reply of a request told unknown tells what became of it, through that request's own entry, unless a
    // list has told it already. True when it told something now; false for any other reply, which tells nothing.
    static bool TellLate(const ServerReply& reply, bool done);
    // A request of `type`, the first of its type sent after request `sentAfter`, whose result is unknown without a
    // guard's box (still on its way when its window closed): what becomes of it is told on the page the person is on.
    static void NoteResultUnknown(std::string_view type, uint64_t sentAfter);

    // A result told unknown, until what became of it has been told (kept in PressGuard.cpp).
    struct ResultInDoubt;

    // A window the person works in, from its opening to its closing: what becomes of a result told unknown, once the
    // box that told it is closed, is told by the place made last (the main window, a window opened over it).
    class Place
    {
    public:
        explicit Place(std::function<void(const Text&)> tell);
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        std::function<void(const Text&)> m_tell;
    };

    // How long a request may go without a reply before its result counts as unknown.
    static std::chrono::milliseconds ReplyBound();
    static void SetReplyBound(std::chrono::milliseconds bound);
    // When the list is asked again while a result is in doubt, counted from its being told unknown: 30 s, 1, 2 and
    // 4 min.
    static std::vector<std::chrono::milliseconds> RecheckTimes();
    static void SetRecheckTimes(std::vector<std::chrono::milliseconds> times);

private:
    enum class State
    {
        Free,
        Pending,
        Taken,
    };
    void setButtonsDisabled(bool disabled);
    void watch();
    // `awaitReconnection`: the list is asked for again once the connection is back (a drop, or a connection the desk
    // ended because a reply it awaited in order did not come).
    void resultUnknown(Cause cause, bool awaitReconnection);
    void watchReconnection();
    void scheduleRechecks();

    PressGuardHost& m_host;
    std::vector<ExuiControl*> m_buttons;
    std::function<void()> m_showList;
    std::function<void()> m_refreshAfterReconnect;
    std::function<void()> m_recheck;
    // What the request on its way named (Begin).
    Text m_same;
    const StoringRequest* m_request = nullptr;
    // Every request sent before Begin has an id up to this one: the request on its way is the first after it.
    uint64_t m_sentAfter = 0;
    // The connection the request went on (RequestsInFlight::Connection).
    uint64_t m_connection = 0;
    State m_state = State::Free;
    std::chrono::steady_clock::time_point m_sentAt;
    // The form was opened for a new entry while the request was on its way.
    bool m_releasedEarly = false;
    bool m_watching = false;
    bool m_awaitingReconnection = false;
    // Checks posted to the UI thread hold this, so that a guard gone with its page is never called back.
    std::shared_ptr<bool> m_alive;
    // The newest result of this guard told unknown.
    std::shared_ptr<ResultInDoubt> m_inDoubt;
};
