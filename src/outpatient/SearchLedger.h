#pragma once

#include "common/Text.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

// The searches of the consultation form that are still unanswered, oldest first. The server answers the
// requests of one connection in order, so a reply belongs to the oldest search of its kind; a reply whose
// search text is no longer what its box shows is out of date and refills nothing.
class SearchLedger
{
public:
    enum Kind
    {
        Herb,
        PatientByName,
        PatientByPhone,
        ChargeItem,
        Address,
        KindCount,
    };

    // A search whose reply never came (sent while the connection was down) is forgotten after this long, so
    // that the later replies are matched with their own searches again.
    static constexpr std::chrono::seconds kForgetAfter{10};

    void Sent(Kind kind, const Text& text)
    {
        const auto now = std::chrono::steady_clock::now();
        std::deque<Entry>& sent = m_sent[kind];
        while (!sent.empty() && now - sent.front().at > kForgetAfter) {
            sent.pop_front();
        }
        sent.push_back({kind, text, now, ++m_order});
    }

    // The oldest unanswered search of the kinds from `first` to `last`, taken off the ledger; nothing when
    // none is waiting (a reply the form did not ask for is taken as it comes).
    struct Answered
    {
        Kind kind;
        Text text;
    };
    std::optional<Answered> Answer(Kind first, Kind last)
    {
        std::deque<Entry>* oldest = nullptr;
        for (int kind = first; kind <= last; ++kind) {
            std::deque<Entry>& sent = m_sent[static_cast<size_t>(kind)];
            if (!sent.empty() && (oldest == nullptr || sent.front().order < oldest->front().order)) {
                oldest = &sent;
            }
        }
        if (oldest == nullptr) {
            return std::nullopt;
        }
        Answered answered{oldest->front().kind, oldest->front().text};
        oldest->pop_front();
        return answered;
    }
    std::optional<Answered> Answer(Kind kind) { return Answer(kind, kind); }

    void Clear()
    {
        for (std::deque<Entry>& sent : m_sent) {
            sent.clear();
        }
    }

private:
    struct Entry
    {
        Kind kind;
        Text text;
        std::chrono::steady_clock::time_point at;
        uint64_t order = 0;
    };
    std::array<std::deque<Entry>, KindCount> m_sent;
    uint64_t m_order = 0;
};
