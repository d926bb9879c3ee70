#pragma once

#include "common/Text.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class JsonObject;

// A request the desk sent and whose reply it pairs with it: a storing request (core/StoringRequests.h) or a
// look-up of one record.
struct RequestOnItsWay
{
    // Grows with every request sent, so that a later request has a larger id.
    uint64_t id = 0;
    std::string type;
    // The record the request named, where it names one at its top level (a visit number, a package, a drug):
    // empty for a new entry, whose record is what its form holds.
    Text record;
    // The person was told that its result is unknown (no reply in time): its reply, if it comes, is late, and
    // changes no form.
    bool resultUnknown = false;
};

// The paired requests on their way on the current connection, oldest first. The clinic answers the requests of one
// connection in the order they came, so the reply of a type answers the oldest request of that type still on its
// way. A dropped connection ends every pairing on it: what was on its way then never gets a reply.
class RequestsInFlight
{
public:
    // The desk's one connection.
    static RequestsInFlight& OnTheConnection();

    // Whether requests of `type` are paired with their replies.
    static bool Pairs(std::string_view type);

    // `message` (a request with its "type") is handed to the connection now; kept when its type is paired. Returns
    // its id, 0 when it is not kept.
    uint64_t NoteSent(const JsonObject& message);
    // The request of `id` never left (the connection refused it).
    void Withdraw(uint64_t id);
    // The request a reply of `type` answers, taken off the list; none when no request of that type is on its way
    // (a reply the desk did not ask for).
    std::optional<RequestOnItsWay> PairReply(const Text& type);
    // The id of the request sent last (0 before any): every request sent from now on has a larger one.
    uint64_t LastId() const;
    // The requests of `type` sent after `afterId` have had their result told unknown.
    void MarkResultUnknown(std::string_view type, uint64_t afterId);
    // Whether a request of `type` sent after `afterId` is still on its way.
    bool OnItsWay(std::string_view type, uint64_t afterId) const;
    // The connection has gone, or another takes its place: nothing on the list will be answered.
    void ConnectionEnded();
    size_t Count() const;

private:
    mutable std::mutex m_mutex;
    std::deque<RequestOnItsWay> m_requests;
    uint64_t m_lastId = 0;
};
