#pragma once

#include "common/Text.h"
#include "common/exui/KeyHold.h"
#include "shell/api/RequestWatch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class PressGuardHost;
class ServerReply;

// A pick list filled by a search typed into a box (a herb, a patient, a fee item, an address, a drug): it offers only
// the answer to the text now in its box. Each change of the text asks again; one search of a kind is on its way at a
// time (core/RequestsInFlight.h), and a newer text takes the place of one waiting, so that an answer to an earlier text
// is never offered, and nothing is picked from the list (Enter, a click, a double click) until the answer to the text
// now in the box has filled it. A search with no answer within its bound is told in its list.
//
// An Enter that comes while that answer is on its way is kept (KeepEnter): it and the input after it wait, and are
// given again once the answer has filled the list, so the Enter takes the row it would have taken had the answer been
// there, and the keys after it go where that pick sends them (a dose, a quantity). The keys wait at most the look-up
// bound, counted once from the Enter, however often the text is asked again meanwhile (a connection made again). When
// no answer comes, the list says so first and the keys then go where the focus is, into the box: none is lost. The
// keys given back then were typed before the person could read the words: the list goes on saying that no answer
// came, and nothing is asked for the text they make, until the person types again.
//
// Keys given back (those kept for an answer, and those a load kept) type into the box one by one: the search is asked
// once for the text the box holds when the keys waiting for it have been served, not for each letter on the way.
class SearchAnswer
{
public:
    explicit SearchAnswer(std::string_view type);
    SearchAnswer(const SearchAnswer&) = delete;
    SearchAnswer& operator=(const SearchAnswer&) = delete;
    ~SearchAnswer();

    // The window that watches the search on its way and `noAnswer`, which runs once when the search for the text now
    // in the box ends without its answer (past its bound, or with its connection): the list says so.
    void OnNoAnswer(PressGuardHost& host, std::function<void()> noAnswer);
    // Sends the search for the text now in the box through `send` (which builds and sends one request of the type
    // for the text it holds a copy of): now, or, while keys given back go on typing into the box, once they are in,
    // through the `send` of the last letter. Meanwhile no search is awaited, and none is offered.
    void Ask(std::function<void()> send);
    // The reply answers the search sent last.
    bool Answers(const ServerReply& reply) const;
    // The list now shows the answer to the text in its box.
    void Shown();
    // The box asks nothing now (it was emptied, its list closed, or its form left): no answer is offered, and the
    // text waiting for its turn, if any, is never sent. An answer already on its way opens nothing and says nothing.
    void Forget();
    // A pick from the list may go: it shows the answer to the text now in its box.
    bool Current() const { return m_asked != 0 && m_shown == m_asked; }
    // An answer to the text now in the box is on its way.
    bool Waiting() const { return m_asked != 0 && m_shown != m_asked && !m_unanswered; }
    // Keeps the Enter being pressed in the search's box, when the answer to the text in it is on its way: the keys
    // wait until the answer has been shown, or until it is known that none will come. False when the Enter should
    // be served now.
    bool KeepEnter();
    // What a pick list says when the search for the text in its box got no answer.
    static Text NoAnswerText();
    // The search for the text now in the box ended without an answer, or could not leave.
    bool Unanswered() const { return m_unanswered; }

private:
    void sendNow(const std::function<void()>& send);
    // The search for the text in the box ended without an answer (its bound, the Enter's, its connection).
    void tellNoAnswer();

    std::string m_type;
    // The request of the last search sent (0 when none, or it could not leave), and the one the list shows.
    uint64_t m_asked = 0;
    uint64_t m_shown = 0;
    bool m_unanswered = false;
    std::function<void()> m_noAnswer;
    RequestWatch m_watch;
    // The keys typed from a kept Enter on; released after the watch above ends, whatever ends it, or at the bound.
    KeyHold m_keys;
    // The keys kept for the search that got no answer are being given back: they ask nothing.
    bool m_keptKeysBack = false;
};
