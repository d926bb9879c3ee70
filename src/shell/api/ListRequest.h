#pragma once

#include "common/Text.h"
#include "common/exui/Notification.h"
#include "shell/api/RequestWatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
//
// A list that shows one pick at a time (a category's formulas, a search, filter or page of the catalogue) shows the
// rows of the pick the page shows as chosen, or none with its words: never another pick's rows under it. Asked for
// another pick, its rows go at once (under the page's hold, where it holds the list), and the list says it is being
// read once nothing else does; lost twice, it stays empty and says that it was not read. Only a list asked again for
// the pick whose rows it shows keeps them when lost, told out of date.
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
    // A list of one pick at a time: `words` is where it says that it is being read or was not read (the list itself,
    // or the space its rows take: its words lie over its empty rows), and `empty` takes its rows off, with what the
    // page says of them (their count).
    void ShowsOnePick(ExuiControl& words, std::function<void()> empty);
    // Asks for the list of `pick`, what the page shows as chosen now (a category, a search and its page): as Ask.
    bool AskFor(const Text& pick, std::function<void()> send, std::function<void()> release = nullptr);
    // The page has taken the rows off itself (a window opened anew, a bar emptied with the choice above it).
    void Emptied();
    // What a list of one pick says while it is read, and once it was not read.
    static Text ReadingText();
    static Text NotReadText();
    // The reply answers the request this list sent last, or an earlier one whose hold is still on: a page that holds
    // its list for each request fills from each answer; one that holds nothing waits for the newest.
    bool Answers(const ServerReply& reply) const;
    // The answer to `reply` has come: the hold of its request ends. `filled`: the page has filled the list from it.
    void Done(const ServerReply& reply, bool filled = true);
    // A request of this list waits for its turn or is on its way.
    bool OnItsWay() const { return m_asked != 0; }
    // Runs when a list asked again is not answered either: the page says its list may be out of date, in these words.
    static Text OutOfDateText();
    void OnOutOfDate(std::function<void()> outOfDate) { m_outOfDate = std::move(outOfDate); }
    // Where the page says it: over `place`, a control beside the list (its tab bar, its title, its pager) that holds
    // none of the rows a person reads, headed `title` when one is given, where `placement` puts it. The words stay
    // until the list is next answered: the rows stay those of an earlier answer until then, whatever else the person
    // does.
    void TellOutOfDateOver(ExuiControl& place,
                           Text title = Text(),
                           Notification::Placement placement = Notification::Placement::Centre);
    // The words are shown now.
    bool ToldOutOfDate() const { return m_outOfDateNotice != 0; }
    // A list of one pick: the rows shown are those of the pick asked last, or of `pick`.
    bool ShowsThePickAsked() const { return m_shownPick == m_askedPick; }
    bool Shows(const Text& pick) const { return m_shownPick == pick; }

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
    // A list of one pick shows none of another pick's rows.
    void emptyOfOtherPicks();
    // The words said over a list of one pick: none (`text` empty), being read, or not read.
    void sayOverPick(const Text& text);
    // Says that the list is being read where nothing else does: no hold is on, and its rows are not there.
    void sayReadingWhereNothingElseDoes();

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
    Notification::Placement m_outOfDatePlacement = Notification::Placement::Centre;
    int64_t m_outOfDateNotice = 0;
    // A list of one pick: where its words lie, how its rows go, the pick whose rows it shows (none when it shows
    // none), the pick asked for last and the words said over it.
    ExuiControl* m_pickWordsPlace = nullptr;
    std::function<void()> m_empty;
    std::optional<Text> m_shownPick;
    std::optional<Text> m_askedPick;
    int64_t m_pickNotice = 0;
    Text m_pickNoticeText;
    RequestWatch m_watch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
