#pragma once

#include "common/ByteBuffer.h"
#include "common/JsonObject.h"
#include "common/Text.h"
#include "core/RequestsInFlight.h"

#include <cstdint>
#include <memory>
#include <optional>

// One reply from the clinic server, decoded once for every receiver: the frame's body as text (UTF-16LE up
// to the first zero code unit), its JSON object and its "type" (empty when the text has none). Handlers and
// the parsers of core/replies read the object; nobody parses the text again.
class ServerReply
{
public:
    static ServerReply Decode(const ByteBuffer& body);
    static ServerReply FromText(Text text);

    Text text;
    Text type;
    JsonObject json;
    // True only when the text parsed into an object or an array.
    bool parsed = false;
    // The request this reply answers, for the types the desk pairs with their requests (core/RequestsInFlight.h);
    // none for other types, and for a reply of a paired type that no request on its way asked for.
    std::optional<RequestOnItsWay> request;

    // Whether the reply answers a request of this desk that named `record`: the answer to a look-up overtaken by a
    // later pick names another.
    bool Answers(const Text& record) const { return request && request->record == record; }

    // The object whose JSON text is the reply's "data" (empty when it holds none or does not parse), decoded once
    // however many read it: the pairing with its request reads a look-up's record from it, its handler the rest.
    const JsonObject& Data() const;

private:
    mutable std::shared_ptr<const JsonObject> m_data;
};

// A received frame as every receiver sees it: decoded once and paired once with the request it answers. The
// connection's relay holds one for the frame it hands to its subscribers, however many read it, and they share it.
class ReceivedReplyScope
{
public:
    explicit ReceivedReplyScope(const ByteBuffer& body);
    ~ReceivedReplyScope();
    ReceivedReplyScope(const ReceivedReplyScope&) = delete;
    ReceivedReplyScope& operator=(const ReceivedReplyScope&) = delete;

private:
    friend std::shared_ptr<const ServerReply> ReceivedReply(const ByteBuffer& body);
    const ByteBuffer& m_body;
    std::shared_ptr<const ServerReply> m_reply;
    ReceivedReplyScope* m_outer;
};

// The reply of `body` as its receivers see it: the one its relay decoded and paired, shared, or, for a frame handed
// in outside a relay, decoded and paired now.
std::shared_ptr<const ServerReply> ReceivedReply(const ByteBuffer& body);

// Whether the frame could be read as a reply: a JSON object with a "type". One that cannot leaves the desk unable to
// say which request it answered.
bool ReplyReadable(const ServerReply& reply);

// A reply of a type the desk pairs with its requests that answers none of them: no request of this desk asked for
// it (it came on a connection whose order was lost, or nobody sent one). It acts on nothing.
bool ReplyAnswersNoRequest(const ServerReply& reply);

// The reply parsed and its "state" is "1" as a whole text: the server did what was asked.
bool ReplySucceeded(const ServerReply& reply);

// The leading integer of a number a reply writes as text, held to the range of int32_t (a server may write any
// number of digits): every count, index and choice read from a reply is range-checked here before arithmetic.
int32_t ReplyInt32(const Text& number);

// The gender box's entry of a reply's "gender" code: its leading number; none (-1) for a record without a gender,
// which read as 0 would show, and a save would send, 男.
int32_t ReplyGenderEntry(const Text& code);
