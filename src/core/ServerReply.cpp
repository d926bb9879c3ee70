/*
 * Turns a received frame into one ServerReply that its receivers share. A ReceivedReplyScope
 * decodes the body, pairs it with its request and puts itself at the head of a per-thread chain;
 * ReceivedReply searches that chain and decodes anew only when the frame is not in it.
 */
#include "core/ServerReply.h"

#include <algorithm>
#include <limits>

namespace {

// The relay in progress on this thread (the UI thread), innermost first (a handler that reconnects relays the old
// connection's last events inside it).
thread_local ReceivedReplyScope* g_relaying = nullptr;

std::shared_ptr<const ServerReply> decodedAndPaired(const ByteBuffer& body)
{
    auto reply = std::make_shared<ServerReply>(ServerReply::Decode(body));
    // Pairing reads the decoded reply, so it has to follow Decode.
    reply->request = RequestsInFlight::OnTheConnection().PairReply(*reply);
    return reply;
}

} // namespace

ReceivedReplyScope::ReceivedReplyScope(const ByteBuffer& body)
    : m_body(body)
    , m_reply(decodedAndPaired(body))
    , m_outer(g_relaying)
{
    g_relaying = this;
}

ReceivedReplyScope::~ReceivedReplyScope()
{
    // Puts back the scope that was innermost before, which is right only if scopes end in the
    // reverse order of their start.
    g_relaying = m_outer;
}

std::shared_ptr<const ServerReply> ReceivedReply(const ByteBuffer& body)
{
    for (const ReceivedReplyScope* scope = g_relaying; scope != nullptr; scope = scope->m_outer) {
        // Compared by address, not content: two frames with equal bytes stay two replies, and a
        // copy of a relayed body is not found here.
        if (&scope->m_body == &body) {
            return scope->m_reply;
        }
    }
    return decodedAndPaired(body);
}

ServerReply ServerReply::Decode(const ByteBuffer& body)
{
    return FromText(Text::FromUtf16Bytes(body));
}

ServerReply ServerReply::FromText(Text text)
{
    ServerReply reply;
    reply.text = std::move(text);
    // A text that does not parse keeps whatever members were read before the error; "type" then decides.
    reply.parsed = reply.json.Parse(reply.text.ToUtf8());
    reply.type = reply.json.GetString("type");
    return reply;
}

const JsonObject& ServerReply::Data() const
{
    if (!m_data) {
        auto data = std::make_shared<JsonObject>();
        // "data" is a string that itself holds JSON, hence a second parse. A failed one may leave
        // some members behind, so the object is replaced by an empty one.
        if (!data->Parse(json.GetString("data"))) {
            *data = JsonObject();
        }
        m_data = std::move(data);
    }
    return *m_data;
}

bool ReplyReadable(const ServerReply& reply)
{
    return reply.parsed && reply.json.Root().isObject() && !reply.type.IsEmpty();
}

bool ReplyAnswersNoRequest(const ServerReply& reply)
{
    return !reply.request && !reply.type.IsEmpty() && RequestsInFlight::Pairs(reply.type.ToUtf8());
}

bool ReplySucceeded(const ServerReply& reply)
{
    return reply.parsed && reply.json.GetString("state") == Text("1");
}

int32_t ReplyInt32(const Text& number)
{
    // Clamped as 64 bits before narrowing: "3000000000" gives 2147483647 instead of wrapping to a
    // negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(
        number.ToInt64(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t ReplyGenderEntry(const Text& code)
{
    const Text trimmed = code.Trimmed();
    return trimmed.IsEmpty() ? -1 : ReplyInt32(trimmed);
}
