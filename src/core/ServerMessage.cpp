/*
 * Builds a request as one JSON object and hands it to the connection's record of requests on their
 * way. A factory starts the object with "type", the setters add members and return the message for
 * chaining, and Send passes on both the object and its encoded body.
 */
#include "core/ServerMessage.h"

#include "core/RequestCredentials.h"
#include "core/RequestsInFlight.h"

void SetRequestSink(RequestSink sink)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    inFlight.SetSink(std::move(sink));
    // Requests sent through the previous sink get no reply through the new one, so their
    // connection is reported as over.
    inFlight.ConnectionEnded();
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
    return RequestsInFlight::OnTheConnection().Send(m_object, ToBody());
}
