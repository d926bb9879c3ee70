/*
 * Gives a request handler its view of the server: each call passes through to ClinicServer with
 * the connection number kept here, so replies, scheduled actions and the session all belong to the
 * client that asked.
 */
#include "support/clinic/ClinicExchange.h"

#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"

ClinicExchange::ClinicExchange(ClinicServer& server, uint64_t connection, const Json::Value& request)
    : m_server(server)
    , m_connection(connection)
    , m_request(request)
{}

std::string ClinicExchange::Member(const char* key) const
{
    return TextMember(m_request, key);
}

ClinicState& ClinicExchange::State()
{
    return *m_server.m_state;
}

ClinicSession& ClinicExchange::Session()
{
    return m_server.sessionOf(m_connection);
}

void ClinicExchange::Reply(Json::Value reply)
{
    // A type the handler set itself stays in the message, while the request's own type still goes
    // to replyTo, which looks up the armed faults by it.
    if (!reply.isMember("type")) {
        reply["type"] = Type();
    }
    m_server.replyTo(m_connection, Type(), reply);
}

void ClinicExchange::Send(const Json::Value& message)
{
    m_server.sendTo(m_connection, message);
}

void ClinicExchange::Later(std::chrono::milliseconds delay, std::function<void(ClinicExchange&)> action)
{
    m_server.schedule(m_connection, delay, std::move(action));
}

void ClinicExchange::Print(const std::string& line)
{
    m_server.print(line);
}

std::optional<std::chrono::milliseconds> ClinicExchange::WeChatScanDelay() const
{
    return m_server.m_options.weChatScanDelay;
}

std::string ClinicExchange::ImageHost() const
{
    return m_server.m_options.imageHost;
}

// The counter belongs to the server, so scans on different connections get different tickets.
uint64_t ClinicExchange::NewTicket()
{
    return ++m_server.m_lastTicket;
}
