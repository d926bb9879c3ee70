#pragma once

#include "clinic/ClinicTestClient.h"
#include "support/clinic/ClinicServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The scripted clinic on a port of the system's choosing and one client connection to it. The client's own
// request builders write the requests (their sink is this connection), so what the clinic reads is exactly what
// the client sends; the login state is the client's too.
class ClinicFixture : public testing::Test
{
protected:
    // The two accounts of the data set: the owner's is bound to WeChat, the doctor's is not.
    static constexpr const char* kOwner = "13800138000";
    static constexpr const char* kDoctor = "13957112345";

    void SetUp() override;
    void TearDown() override;

    // Starts the clinic (no one scans QR codes unless a delay is given) and connects.
    void startClinic(std::optional<std::chrono::milliseconds> weChatScanDelay = std::nullopt);
    // The next message of the clinic; an empty object, and a failure, when none comes.
    Json::Value next();
    // Proves that the clinic sent nothing since the last message read: the next message is the reply to a
    // "version" request sent now (the clinic answers one connection's requests in order).
    void expectNothingPending();
    // Logs in by SMS code as a person does and keeps the issued credential in the login state.
    Json::Value logInBySms(const std::string& phone);

    static std::string member(const Json::Value& message, const char* key);
    // The rows of a list reply's "data", cut at the "|" between rows (never at one inside a JSON string).
    static std::vector<Json::Value> rowsOf(const Json::Value& reply);

    std::unique_ptr<ClinicServer> clinic;
    std::unique_ptr<ClinicTestClient> client;
};
