#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonObject;
class ServerReply;

// Receives every request body for the connection; says whether the connection took it. A new sink is a new
// connection: nothing sent through the one before is answered through it.
using RequestSink = std::function<bool(const ByteBuffer& body)>;

// A request the desk sent and whose reply it pairs with it: a storing request (core/StoringRequests.h), a look-up of
// one record, a list or a search typed into a box.
struct RequestOnItsWay
{
    // Grows with every request taken, so that a later request has a larger id.
    uint64_t id = 0;
    std::string type;
    // The record the request named, where it names one at its top level (a visit number, a package, a drug), or the
    // text a search asked for: empty for a new entry, whose record is what its form holds, and for a list.
    Text record;
    // The person was told that its result is unknown (no reply in time): its reply, if it comes, is late, and
    // changes no form.
    bool resultUnknown = false;
    std::chrono::steady_clock::time_point sentAt;
};

// What became of a look-up, list or search a page waits for.
enum class RequestFate
{
    // Waiting for its turn, on its way, or kept for the connection being made again.
    Pending,
    Answered,
    // A newer request of its kind took its place before it left, or while the connection was made again: it never
    // left, or will not be asked again. Whoever asked the newer one waits for that.
    Replaced,
    // No answer within its bound: the connection is made again without it.
    Overdue,
    // Its connection ended (or it could not leave) before its answer came.
    Dropped,
    // Whoever asked for it gave it up while it waited for its turn (the form it was typed in is gone): it never left.
    Withdrawn,
};

// The paired requests of the current connection.
//
// Of each kind of look-up, list and search one is on its way at a time. Its reply is then the reply to that one
// request, whatever members it carries and in whatever order the clinic answers requests of other kinds; where a reply
// names its record (a look-up's visit, patient, drug or formula), it must still be the record asked for, or it answers
// nothing. A request of a kind already on its way waits; a newer one of the kind replaces it, so that when the answer
// comes (or its bound passes) only the newest is sent: those it replaced never leave.
//
// Storing requests are paired by their order on the connection: the clinic answers the requests of one kind in the
// order they came.
//
// No reply is waited for forever. Once a request has gone past its bound without a reply, or the connection brings a
// frame that cannot be read, nobody can tell which later reply is whose: the order is lost. Nothing more is paired on
// the connection, and the desk ends it and connects again (as an HTTP/1.1 client closes a connection after a time-out)
// instead of guessing. The look-ups, lists and searches that were on their way or waiting, but the one past its bound,
// are asked again, once, on the new connection: they store nothing. What a storing request did is not known; its
// guard tells the person so (shell/api/PressGuard.h).
class RequestsInFlight
{
public:
    // The desk's one connection.
    static RequestsInFlight& OnTheConnection();

    // Whether requests of `type` are paired with their replies.
    static bool Pairs(std::string_view type);
    // Whether `type` is a look-up, list or search: one of its kind on its way at a time.
    static bool OneAtATime(std::string_view type);
    // Whether a reply of `type` names the record its request asked for, where it carries it.
    static bool PairsByRecord(std::string_view type);

    // How long a storing request may go without a reply before its result counts as unknown.
    static std::chrono::milliseconds StoringBound();
    static void SetStoringBound(std::chrono::milliseconds bound);
    // How long a look-up, list or search may go without a reply: one not answered in this time is given up and told,
    // and can be asked again.
    static std::chrono::milliseconds LookUpBound();
    static void SetLookUpBound(std::chrono::milliseconds bound);
    // The bound of a paired type: the storing bound or the look-up bound.
    static std::chrono::milliseconds BoundOf(std::string_view type);

    // The connection's sink; none until there is one, and none once the desk shuts down. Another sink is another
    // connection: end the one before (ConnectionEnded).
    void SetSink(RequestSink sink);
    // Hands `message` (a request with its "type"), whose frame body is `body`, to the connection: now, or, for a
    // look-up, list or search of a kind already on its way, when its turn comes. Kept when its type is paired, with
    // its id in `id`. False when it cannot leave (no connection): nothing will answer it.
    bool Send(const JsonObject& message, const ByteBuffer& body, uint64_t* id = nullptr);
    // The request `reply` answers, taken off the list; none for a reply no request on its way asked for, for a reply
    // that names another record than the one asked for, and for every reply once the order is lost. The next request
    // of the kind, if one waits, leaves now.
    std::optional<RequestOnItsWay> PairReply(const ServerReply& reply);
    // The id of the request taken last (0 before any): every request taken from now on has a larger one.
    uint64_t LastId() const;
    // The requests of `type` sent after `afterId` have had their result told unknown.
    void MarkResultUnknown(std::string_view type, uint64_t afterId);
    // Whether a request of `type` taken after `afterId` waits for its turn or is on its way.
    bool OnItsWay(std::string_view type, uint64_t afterId) const;
    // The newest request of `type` taken after `afterId` that waits for its turn or is on its way; 0 when none.
    uint64_t NewestPending(std::string_view type, uint64_t afterId) const;
    // Whether the look-up, list or search of `id` waits for its turn or is on its way.
    bool OnItsWay(uint64_t id) const;
    // Nobody waits any more for the look-up, list or search of `id` (the form it was typed in is gone). One waiting
    // for its turn, or kept for a connection being made again, never leaves; one on its way stays on the list, so
    // that its reply is still paired with it and the order of the connection kept. True when it was taken off.
    bool Withdraw(uint64_t id);
    // What became of the look-up, list or search of `id`; Dropped for one long forgotten. Its cost grows with the
    // kinds of request, not with the storing requests on their way.
    RequestFate Fate(uint64_t id) const;
    // The requests waiting for their turn or on their way.
    size_t Count() const;

    // Whether a paired request is on its way: a frame that cannot be read may be its reply.
    bool AwaitsReply() const;
    // Gives up what has waited past its bound at `now`: a request on its way past its bound loses the order; what was
    // kept for a connection that has not come within the look-up bound is dropped. The main window calls it a few
    // times a second.
    void Tick(std::chrono::steady_clock::time_point now);
    // The order of the connection can no longer be trusted: nothing on the list is answered, nothing more is paired
    // until the next connection, and the handler (the start-up object's: end the connection and connect again) runs
    // once. The look-ups, lists and searches on their way (but one past its bound) and those waiting are kept for the
    // new connection. True when this call lost it, false when it was already lost.
    bool LoseOrder();
    bool OrderLost() const;
    // Whether the desk ended connection `connection` (a Connection() reading) because its order was lost, rather than
    // the network dropping it.
    bool OrderLostOn(uint64_t connection) const;
    // Runs on the thread that loses the order; the start-up object sets it.
    void OnOrderLost(std::function<void()> handler);
    // The connection has gone, or another takes its place: nothing on the list will be answered, and the new one
    // pairs in its own order. What was kept for a connection made again after a lost order stays kept.
    void ConnectionEnded();
    // A new connection is up: what was kept for it leaves now.
    void ConnectionMade();
    // Counts the connections ended: a request sent while it read `n` was never answered once it reads more, however
    // quickly the next connection came.
    uint64_t Connection() const;

private:
    struct Queued
    {
        RequestOnItsWay request;
        // The frame, for a look-up, list or search: sent when its turn comes, or again on a new connection.
        ByteBuffer body;
        // Asked again on a new connection once already: a second loss gives it up.
        bool askedAgain = false;
        bool overdue = false;
    };
    // The requests of one type: those on their way, oldest first (their ids grow), and the one waiting for its turn.
    struct OfType
    {
        bool oneAtATime = false;
        std::deque<Queued> onItsWay;
        std::optional<Queued> waiting;
    };
    struct Outgoing
    {
        uint64_t id = 0;
        ByteBuffer body;
    };

    // Called with the lock held.
    void endLocked(uint64_t id, RequestFate fate);
    void startWaitingLocked(OfType& ofType, std::chrono::steady_clock::time_point now, std::vector<Outgoing>& out);
    // Sends what the lock's holder has taken off the waiting lists; a frame the connection refuses is dropped.
    void sendOutgoing(std::vector<Outgoing>& outgoing);

    mutable std::mutex m_mutex;
    std::shared_ptr<const RequestSink> m_sink;
    // By type: a reply is paired within its own type, so that however many requests of other types are on their way,
    // pairing one costs only the look at its own.
    std::map<std::string, OfType, std::less<>> m_byType;
    // What became of the look-ups, lists and searches that ended lately, by id.
    std::map<uint64_t, RequestFate> m_ended;
    uint64_t m_lastId = 0;
    bool m_orderLost = false;
    // The desk is making the connection again after losing its order: the requests kept for it, and those taken
    // meanwhile, leave once it is up.
    bool m_remaking = false;
    std::chrono::steady_clock::time_point m_remakingSince;
    uint64_t m_connection = 0;
    // The connection whose order was lost last; none before any.
    std::optional<uint64_t> m_orderLostOn;
    std::function<void()> m_onOrderLost;
};
