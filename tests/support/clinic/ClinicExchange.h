#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <json/value.h>
#include <optional>
#include <string>

class ClinicServer;
class ClinicState;

// What one connection of the clinic remembers between requests.
struct ClinicSession
{
    // The ticket of the WeChat scan result still to come on this connection; 0 when none is due.
    uint64_t pendingScan = 0;
};

// One request as a handler sees it: its members, the clinic's state and the way back to the client. A handler
// runs on the clinic's thread with the state locked; so does an action it schedules with Later.
class ClinicExchange
{
public:
    ClinicExchange(ClinicServer& server, uint64_t connection, const Json::Value& request);

    const Json::Value& Request() const { return m_request; }
    // A string member of the request; empty when missing or not a string.
    std::string Member(const char* key) const;
    std::string Type() const { return Member("type"); }
    // The account of a request that passed the log-in check.
    std::string Account() const { return Member("account"); }

    ClinicState& State();
    ClinicSession& Session();

    // Answers on this connection; "type" is the request's unless the reply sets its own.
    void Reply(Json::Value reply);
    // A message of the server's own (a scan result) on this connection.
    void Send(const Json::Value& message);
    // Runs `action` on this connection after `delay`, unless the connection has closed by then.
    void Later(std::chrono::milliseconds delay, std::function<void(ClinicExchange&)> action);
    // A line on the clinic's console.
    void Print(const std::string& line);
    // How long after a QR code is asked for the phone "scans" it; nothing when no one scans.
    std::optional<std::chrono::milliseconds> WeChatScanDelay() const;
    // Where uploaded record images are kept (ClinicOptions::imageHost).
    std::string ImageHost() const;
    // A new ticket for a scheduled scan.
    uint64_t NewTicket();

private:
    ClinicServer& m_server;
    uint64_t m_connection;
    const Json::Value& m_request;
};
