#pragma once

#include "common/Text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class PressGuardHost;
class ServerReply;

// The look-up of the record picked now: a visit's record or sheet, a patient's file, a drug, a formula. From the pick
// that asks for it until its answer, the page shows none of another record's contents and acts on none
// (core/RequestsInFlight.h pairs the answer with its request). Only the answer for the record picked now fills the
// page, whatever its place in the order of replies; one for a record picked before fills nothing, and a later pick
// never waits on an earlier look-up.
//
// No look-up is waited for forever: one not answered within RequestsInFlight::LookUpBound(), or whose connection
// ended on its way, is given up, and the page tells the person so and lets the record be picked again.
class RecordLookUp
{
public:
    RecordLookUp(PressGuardHost& host, std::string_view type);
    RecordLookUp(const RecordLookUp&) = delete;
    RecordLookUp& operator=(const RecordLookUp&) = delete;
    ~RecordLookUp();

    // Sends the look-up of `record` through `send` (which builds and sends one request of the type): the record is on
    // its way from now, and no look-up asked for before is awaited any more. False when the request did not leave (no
    // connection): nothing will answer it, and the page is not told through OnNoAnswer.
    bool Ask(const Text& record, const std::function<void()>& send);
    // The reply is the answer for the record asked for last, while it is awaited: one that names that record, or,
    // for a type whose replies name none, the reply to that very request.
    bool Answers(const ServerReply& reply) const;
    // The answer has come, or the page no longer waits for it (another page of the record, a closed form).
    void Done();
    bool OnItsWay() const { return m_onItsWay; }
    // The record asked for last.
    const Text& Record() const { return m_record; }
    // Runs once when the look-up on its way is given up: no answer within the bound, or its connection ended. The
    // look-up is no longer on its way when it runs; the page tells the person in its notice style and lets the
    // record be picked again.
    void OnNoAnswer(std::function<void()> noAnswer) { m_noAnswer = std::move(noAnswer); }

private:
    void watch(uint64_t ask);

    PressGuardHost& m_host;
    std::string m_type;
    bool m_byRecord = false;
    Text m_record;
    // The request sent by the last Ask (0 when it did not leave), and the connection it went on.
    uint64_t m_requestId = 0;
    uint64_t m_connection = 0;
    // Counts the Asks, so that a check posted for an earlier one does nothing.
    uint64_t m_asks = 0;
    std::chrono::steady_clock::time_point m_askedAt;
    bool m_onItsWay = false;
    std::function<void()> m_noAnswer;
    // Checks posted to the UI thread hold this, so that a look-up gone with its page is never called back.
    std::shared_ptr<bool> m_alive;
};
