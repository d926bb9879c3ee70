#pragma once

#include <span>
#include <string_view>

// The requests that create, book, pay or change what the clinic stores. Each goes once per press: from the press
// that sends one until its reply, no press sends it again (PressGuard). When the connection drops or no reply comes
// in time while one is on its way, the desk cannot know what the clinic did: the person is told that the result is
// unknown and shown the list the request would land in, so that nothing is booked twice by a second try. A list that
// does not show it yet leaves it in doubt (`notYet`); a press that would send it again (`same`) asks first.
struct StoringRequest
{
    // The type as it goes on the wire.
    std::string_view type;
    // What the press does, as the person reads it in "…的结果未知" and "再决定是否重新…".
    std::string_view action;
    // Where what it stores shows, the list the person is sent to look at.
    std::string_view list;
    // The presses that send it (for the reader of this table; the guard is the page's).
    std::string_view presses;
    // The member that names the record it stores to, where the request has one at its top level: its reply is
    // paired with it (core/RequestsInFlight.h). Empty for a new entry and for a record sent whole in "data".
    std::string_view record;
    // How the person finds out whether it was stored, where looking for an entry in `list` does not tell: read
    // whole in place of "请先在…中查看是否已有这一条". Empty for the requests whose list shows it.
    std::string_view check = {};
    // What `list` shows of it while the clinic has not done it (or not yet): told, when the list asked again after an
    // unknown result shows that, as "先前结果未知的…，<this>；诊所可能仍会办理…". A list on a new connection that lacks
    // the entry proves only that it is not done yet: the clinic may hold the request, or still receive it.
    std::string_view notYet = {};
    // What the presses that would send it again compare, while its result is in doubt, to ask first (for the reader
    // of this table; the page passes it to PressGuard::Begin).
    std::string_view same = {};
};

// Every storing request, in wire-type order.
std::span<const StoringRequest> StoringRequests();
// The row of `type`; nullptr when the type stores nothing (a list, a search, a look-up).
const StoringRequest* FindStoringRequest(std::string_view type);
