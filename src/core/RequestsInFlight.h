#pragma once

#include "common/Text.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class JsonObject;
class ServerReply;

// A request the desk sent and whose reply it pairs with it: a storing request (core/StoringRequests.h), a look-up of
// one record or a search typed into a box.
struct RequestOnItsWay
{
    // Grows with every request sent, so that a later request has a larger id.
    uint64_t id = 0;
    std::string type;
    // The record the request named, where it names one at its top level (a visit number, a package, a drug), or the
    // text a search asked for: empty for a new entry, whose record is what its form holds.
    Text record;
    // The person was told that its result is unknown (no reply in time): its reply, if it comes, is late, and
    // changes no form.
    bool resultUnknown = false;
    std::chrono::steady_clock::time_point sentAt;
};

// The paired requests on their way on the current connection, oldest first.
//
// A reply that names the record it is about (a look-up's record: a visit's record, a patient, a drug, a formula) is
// paired with a request of its type that named that record, whatever its place in the order: a later pick never waits
// on an earlier look-up, and a reply that names a record no request asked for pairs with nothing.
//
// A reply that names no record (what a storing request, a search or a list look-up gets back) can only be paired by
// its order: the clinic answers the requests of one connection in the order they came, so it answers the oldest
// request of its type. That order holds only while every reply comes: once a request so paired has gone past its
// bound without a reply, or the connection brings a frame that cannot be read, nobody can tell which reply is whose.
// The order is then lost: nothing more is paired on the connection, and the desk ends it and connects again (as an
// HTTP/1.1 client closes a connection after a timeout) instead of guessing; what was on its way is handled as for a
// dropped connection.
class RequestsInFlight
{
public:
    // The desk's one connection.
    static RequestsInFlight& OnTheConnection();

    // Whether requests of `type` are paired with their replies.
    static bool Pairs(std::string_view type);
    // Whether a reply of `type` is paired by the record it names (otherwise by its order).
    static bool PairsByRecord(std::string_view type);

    // How long a storing request may go without a reply before its result counts as unknown.
    static std::chrono::milliseconds StoringBound();
    static void SetStoringBound(std::chrono::milliseconds bound);
    // How long a look-up or a search may go without a reply: a pick not answered in this time is told, and can be
    // picked again.
    static std::chrono::milliseconds LookUpBound();
    static void SetLookUpBound(std::chrono::milliseconds bound);
    // The bound of a paired type: the storing bound or the look-up bound.
    static std::chrono::milliseconds BoundOf(std::string_view type);

    // `message` (a request with its "type") is handed to the connection now; kept when its type is paired. Returns
    // its id, 0 when it is not kept.
    uint64_t NoteSent(const JsonObject& message);
    // The request of `id` never left (the connection refused it).
    void Withdraw(uint64_t id);
    // The request `reply` answers, taken off the list; none for a reply no request on its way asked for, for a reply
    // that names another record than every request of its type, and for every reply once the order is lost.
    std::optional<RequestOnItsWay> PairReply(const ServerReply& reply);
    // The id of the request sent last (0 before any): every request sent from now on has a larger one.
    uint64_t LastId() const;
    // The requests of `type` sent after `afterId` have had their result told unknown.
    void MarkResultUnknown(std::string_view type, uint64_t afterId);
    // Whether a request of `type` sent after `afterId` is still on its way.
    bool OnItsWay(std::string_view type, uint64_t afterId) const;
    // Whether the request of `id` is still on its way.
    bool OnItsWay(uint64_t id) const;
    size_t Count() const;

    // Whether a request paired by its order is on its way: a frame that cannot be read may be its reply.
    bool AwaitsReplyInOrder() const;
    // Whether a request paired by its order has waited longer than its bound at `now`. Forgets, on the way, the
    // look-ups paired by record long past their bound.
    bool OrderOverdue(std::chrono::steady_clock::time_point now);
    // The order of the connection can no longer be trusted: nothing on the list is answered, nothing more is paired
    // until the next connection, and the handler (the start-up object's: end the connection and connect again) runs
    // once. True when this call lost it, false when it was already lost.
    bool LoseOrder();
    bool OrderLost() const;
    // Whether the desk ended connection `connection` (a Connection() reading) because its order was lost, rather than
    // the network dropping it.
    bool OrderLostOn(uint64_t connection) const;
    // Runs on the thread that loses the order; the start-up object sets it.
    void OnOrderLost(std::function<void()> handler);
    // The connection has gone, or another takes its place: nothing on the list will be answered, and the new one
    // pairs in its own order.
    void ConnectionEnded();
    // Counts the connections ended: a request sent while it read `n` was never answered once it reads more, however
    // quickly the next connection came.
    uint64_t Connection() const;

private:
    // The requests of one type on their way, oldest first (their ids grow), with how its replies are paired.
    struct OfType
    {
        bool byRecord = false;
        std::deque<RequestOnItsWay> requests;
    };
    // Forgets the look-ups paired by record that are long past their bound: their answer will not come, and they
    // hold no order. Called with the lock held.
    void forgetUnanswered(std::chrono::steady_clock::time_point now);

    mutable std::mutex m_mutex;
    // By type: a reply is paired within its own type, so that however many requests of other types are on their way,
    // pairing one costs only the look at its own.
    std::map<std::string, OfType, std::less<>> m_byType;
    uint64_t m_lastId = 0;
    bool m_orderLost = false;
    uint64_t m_connection = 0;
    // The connection whose order was lost last; none before any.
    std::optional<uint64_t> m_orderLostOn;
    std::function<void()> m_onOrderLost;
};
