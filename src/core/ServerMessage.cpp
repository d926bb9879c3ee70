#include "core/ServerMessage.h"

#include "core/RequestCredentials.h"
#include "core/RequestsInFlight.h"

#include <memory>
#include <mutex>

namespace {

std::mutex sinkMutex;
std::shared_ptr<const RequestSink> currentSink;

std::shared_ptr<const RequestSink> requestSink()
{
    const std::lock_guard lock(sinkMutex);
    return currentSink;
}

} // namespace

void SetRequestSink(RequestSink sink)
{
    auto shared = sink ? std::make_shared<const RequestSink>(std::move(sink)) : nullptr;
    {
        const std::lock_guard lock(sinkMutex);
        currentSink = std::move(shared);
    }
    RequestsInFlight::OnTheConnection().ConnectionEnded();
}

ServerMessage::ServerMessage(std::string_view type)
{
    m_object.SetString("type", Text::FromUtf8(type));
}

ServerMessage ServerMessage::WithoutCredentials(std::string_view type)
{
    return ServerMessage(type);
}

ServerMessage ServerMessage::WithCredentials(std::string_view type)
{
    ServerMessage message(type);
    const RequestCredentials credentials = CurrentRequestCredentials();
    message.Set("account", credentials.account);
    message.Set("password", credentials.password);
    return message;
}

ServerMessage& ServerMessage::Set(std::string_view key, const Text& value)
{
    m_object.SetString(key, value);
    return *this;
}

ServerMessage& ServerMessage::SetObject(std::string_view key, const JsonObject& value)
{
    m_object.SetValue(key, value);
    return *this;
}

ByteBuffer ServerMessage::ToBody() const
{
    ByteBuffer body;
    body.AppendUtf16(m_object.ToText());
    return body;
}

bool ServerMessage::Send() const
{
    // The sink is copied out of the lock so that a slow send never holds up another thread's request.
    const std::shared_ptr<const RequestSink> sink = requestSink();
    if (!sink) {
        return false;
    }
    // Kept before it leaves, so that a reply can never come before its request is on the list.
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t noted = inFlight.NoteSent(m_object);
    if (!(*sink)(ToBody())) {
        inFlight.Withdraw(noted);
        return false;
    }
    return true;
}
