#pragma once

#include "common/Text.h"
#include "shell/api/RequestWatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ExuiControl;
class PressGuardHost;
class ServerReply;

// A list a page shows, asked of the clinic (the waiting list, the charge queue, the catalogue, a fee kind's items).
// One request of a kind is on its way at a time (core/RequestsInFlight.h): a list asked again meanwhile waits for its
// turn, and only the newest waiting one leaves.
//
// Whatever the page holds while the list is on its way (its redraw, a disabled grid, a loading picture) ends with the
// request: at its answer, at its bound, or with its connection. A list whose answer did not come is asked again once,
// at once after a connection the desk made again, or when a dropped connection is back; one that is not answered
// either leaves the page told that its list may be out of date, in words that stay until the list is next answered.
class ListRequest
{
public:
    ListRequest(PressGuardHost& host, std::string_view type);
    ListRequest(const ListRequest&) = delete;
    ListRequest& operator=(const ListRequest&) = delete;
    ~ListRequest();

    // Sends the list's request through `send` (which builds and sends one request of the type). `release`, when
    // given, ends the hold the page put on the list for this request; it runs once, when the request ends, answered
    // or not (a newer Ask with a hold of its own takes the place of one still waiting). False when the request cannot
    // leave: `release` has then run.
    bool Ask(std::function<void()> send, std::function<void()> release = nullptr);
    // The reply answers the request this list sent last, or an earlier one whose hold is still on: a page that holds
    // its list for each request fills from each answer; one that holds nothing waits for the newest.
    bool Answers(const ServerReply& reply) const;
    // The answer to `reply` has filled the list: the hold of its request ends.
    void Done(const ServerReply& reply);
    // A request of this list waits for its turn or is on its way.
    bool OnItsWay() const { return m_asked != 0; }
    // Runs when a list asked again is not answered either: the page says its list may be out of date, in these words.
    static Text OutOfDateText();
    void OnOutOfDate(std::function<void()> outOfDate) { m_outOfDate = std::move(outOfDate); }
    // Where the page says it: over `place`, a control beside the list (its tab bar, its title, its pager) that holds
    // none of the rows a person reads, headed `title` when one is given. The words stay until the list is next
    // answered: the rows stay those of an earlier answer until then, whatever else the person does.
    // `atTop`: at the top of `place`, across the band where the page's notices lie, rather than over its middle.
    void TellOutOfDateOver(ExuiControl& place, Text title = Text(), bool atTop = false);
    // The words are shown now.
    bool ToldOutOfDate() const { return m_outOfDateNotice != 0; }

private:
    // A hold the page put on the list for one request.
    struct Hold
    {
        uint64_t id = 0;
        std::function<void()> release;
    };
    uint64_t send(const std::function<void()>& send);
    void ended();
    void askAgain();
    void askAgainWhenConnected();
    // Ends the holds of the requests no longer on their way.
    void releaseEnded();
    void tellOutOfDate();
    void upToDate();

    PressGuardHost& m_host;
    std::string m_type;
    std::function<void()> m_send;
    std::vector<Hold> m_holds;
    // The request sent by the last Ask (0 when none is awaited), and whether it asks again for one not answered.
    uint64_t m_asked = 0;
    bool m_askingAgain = false;
    // Counts the Asks, so that a wait for the connection posted before a newer Ask does nothing.
    uint64_t m_asks = 0;
    std::function<void()> m_outOfDate;
    ExuiControl* m_outOfDatePlace = nullptr;
    Text m_outOfDateTitle;
    bool m_outOfDateAtTop = false;
    int64_t m_outOfDateNotice = 0;
    RequestWatch m_watch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
