#pragma once

#include "common/ByteBuffer.h"
#include "common/JsonObject.h"
#include "common/Text.h"
#include "core/RequestsInFlight.h"

#include <string_view>

// One request to the clinic server: a JSON object whose members are strings (two nested objects aside),
// sent as its compact text in UTF-16LE, one frame per message. Every request builder ends with Send().
class ServerMessage
{
public:
    // A message of a type sent before log-in: "type" only.
    static ServerMessage WithoutCredentials(std::string_view type);
    // A message of a type sent after log-in: "type", then "account" and "password" from the login state.
    static ServerMessage WithCredentials(std::string_view type);

    // An empty value is sent as an empty string, never left out.
    ServerMessage& Set(std::string_view key, const Text& value);
    ServerMessage& SetObject(std::string_view key, const JsonObject& value);

    const JsonObject& Object() const { return m_object; }
    // The frame body: the compact JSON text as UTF-16LE code units, no byte-order mark, no terminator.
    ByteBuffer ToBody() const;
    // Hands the body to the connection and returns at once; without a connection the request is lost. True when
    // the connection took it. A request whose reply is paired with it is kept on the list of those on their way, and
    // a look-up, list or search of a kind already on its way leaves when its turn comes (core/RequestsInFlight.h).
    bool Send() const;

private:
    explicit ServerMessage(std::string_view type);

    JsonObject m_object;
};

// The start-up object sets the sink to its client's frame sender, which says whether the connection took the body.
// Safe to call from any thread; the sink itself is called on the sending thread. A new sink is a new connection:
// nothing sent through the one before is answered through it.
void SetRequestSink(RequestSink sink);
