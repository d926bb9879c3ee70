#pragma once

#include <chrono>
#include <cstdint>
#include <json/value.h>
#include <optional>
#include <string_view>
#include <vector>

// A plain socket client of the scripted clinic: sends frames as given and reads the clinic's messages one by
// one with the test side's own framing. Every wait is bounded.
class ClinicTestClient
{
public:
    static constexpr std::chrono::milliseconds kWait{5000};

    explicit ClinicTestClient(uint16_t port);
    ClinicTestClient(const ClinicTestClient&) = delete;
    ClinicTestClient& operator=(const ClinicTestClient&) = delete;
    ~ClinicTestClient();

    bool Connected() const { return m_fd >= 0; }
    bool SendBytes(const std::vector<uint8_t>& bytes);
    // One frame whose body is a request body as the client builds it (UTF-16LE JSON).
    bool SendBody(const uint8_t* body, size_t length);

    // The next message from the clinic, parsed; nothing when none came in time or it did not parse.
    std::optional<Json::Value> Next(std::chrono::milliseconds timeout = kWait);
    // Waits until the clinic has closed the connection.
    bool WaitForClose(std::chrono::milliseconds timeout = kWait);

private:
    // Reads what has arrived, waiting at most until `deadline`; false when the connection ended or time ran out.
    bool readMore(std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    bool m_closed = false;
    std::vector<uint8_t> m_inbox;
};
