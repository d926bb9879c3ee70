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

// The look-up of the record picked now: a visit's record or sheet, a patient's file, a drug, a formula. From the pick
// that asks for it until its answer, the page shows none of another record's contents and acts on none. One look-up
// of a kind is on its way at a time (core/RequestsInFlight.h): a pick made meanwhile waits, and a newer pick takes
// its place, so that only the answer for the record picked now fills the page, whatever the reply carries.
//
// No look-up is waited for forever: one not answered within RequestsInFlight::LookUpBound(), or whose connection
// ended on its way, is given up, and the page tells the person so and lets the record be picked again.
//
// A look-up that loads a form for the person (a visit, a sheet, a file, a drug), whose boxes wait for its answer
// disabled or covered, keeps what the person types and clicks meanwhile (common/exui/KeyHold.h): it is served, in its
// order, once the answer is in the form, or, the look-up given up, to the page as it then stands. Such a look-up is
// given up at its bound counted once from the pick, even while it is asked again on a connection made again.
class RecordLookUp
{
public:
    enum class Input
    {
        // The person's input goes on as usual while the look-up is on its way.
        Served,
        // The person's input waits while the look-up is on its way.
        Kept,
    };

    RecordLookUp(PressGuardHost& host, std::string_view type, Input input = Input::Served);
    RecordLookUp(const RecordLookUp&) = delete;
    RecordLookUp& operator=(const RecordLookUp&) = delete;

    // Sends the look-up of `record` through `send` (which builds and sends one request of the type): the record is on
    // its way from now (or waits for its turn), and no look-up asked for before is awaited any more. False when the
    // request cannot leave (no connection): nothing will answer it, and the page is not told through OnNoAnswer.
    bool Ask(const Text& record, const std::function<void()>& send);
    // The same for the record the page shows already, asked again to bring it up to date: the person's input goes on
    // meanwhile, whether or not the look-up keeps it for a pick.
    bool AskAgain(const Text& record, const std::function<void()>& send);
    // The reply is the answer for the record asked for last, while it is awaited: the reply to that request, or one
    // to an earlier request for the same record.
    bool Answers(const ServerReply& reply) const;
    // The answer has come, or the page no longer waits for it (another page of the record, a closed form): a look-up
    // still waiting for its turn is never sent.
    void Done();
    bool OnItsWay() const { return m_onItsWay; }
    // The record asked for last.
    const Text& Record() const { return m_record; }
    // Runs once when the look-up on its way ends without the page having taken its answer: no answer within the
    // bound, or its connection ended. The look-up is no longer on its way when it runs; the page tells the person in
    // its notice style and lets the record be picked again.
    void OnNoAnswer(std::function<void()> noAnswer) { m_noAnswer = std::move(noAnswer); }

private:
    bool ask(const Text& record, const std::function<void()>& send, bool keepInput);
    // Runs the page's no-answer, once, if the look-up is still on its way.
    void giveUp();

    std::string m_type;
    Text m_record;
    // The request sent by the last Ask (0 when it could not leave).
    uint64_t m_requestId = 0;
    bool m_onItsWay = false;
    std::function<void()> m_noAnswer;
    RequestWatch m_watch;
    bool m_keepsInput = false;
    // The person's input while a look-up that keeps it is on its way.
    KeyHold m_input;
};
