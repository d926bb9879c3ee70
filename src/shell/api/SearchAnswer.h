#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ServerReply;

// A pick list filled by a search typed into a box (a herb, a patient, a fee item, an address, a drug): it offers only
// the answer to the text now in its box. Each change of the text asks again; from then on an answer to an earlier
// text is not offered, and nothing is picked from the list (Enter, a click, a double click) until the answer to the
// text now in the box has filled it. Searches are paired with their replies by their order (core/RequestsInFlight.h).
class SearchAnswer
{
public:
    explicit SearchAnswer(std::string_view type);

    // Sends the search for the text now in the box through `send` (which builds and sends one request of the type).
    void Ask(const std::function<void()>& send);
    // The reply answers the search sent last.
    bool Answers(const ServerReply& reply) const;
    // The list now shows the answer to the text in its box.
    void Shown() { m_shown = m_asked; }
    // The box asks nothing now (it was emptied, or its list closed): no answer is offered.
    void Forget();
    // A pick from the list may go: it shows the answer to the text now in its box.
    bool Current() const { return m_asked != 0 && m_shown == m_asked; }
    // An answer to the text now in the box is on its way.
    bool Waiting() const { return m_asked != 0 && m_shown != m_asked; }

private:
    std::string m_type;
    // The request of the last search sent (0 when none, or it did not leave), and the one the list shows.
    uint64_t m_asked = 0;
    uint64_t m_shown = 0;
};
