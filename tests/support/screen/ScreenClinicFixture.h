#pragma once

#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenWindowFixture.h"

#include <json/value.h>
#include <memory>
#include <string>

// The real program on the real screen against the scripted clinic: the clinic starts before the window, the
// client connects to it, and it stops after the window has gone.
class ScreenClinicFixture : public ScreenWindowFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs in with the SMS code as a person does, the window shown: types the account, switches to the code
    // log-in, asks for the code, closes the notice that it was sent, types the code the clinic sent, clicks
    // "登录" and waits until the log-in is accepted.
    void logInBySms(const char* account);
    // Shows the window, logs in by SMS, makes the window the one keys go to and clicks the main navigation's item
    // of that caption ("患者", "库存" ...) where it is drawn.
    void openPageAs(const char* account, const char* caption);

    // The clinic's status of a day's visit ("reception_status_data"); empty when it has no such visit.
    std::string visitStatus(const std::string& number) const;
    // A record of the clinic's data set: the first entry of `list` whose `key` is `value` (null when none).
    Json::Value clinicRecord(const char* list, const char* key, const std::string& value) const;

    // How the clinic runs; by default nobody scans the WeChat code, so a log-in is the SMS code's.
    virtual ClinicOptions clinicOptions() const;

    std::unique_ptr<ClinicServer> clinic;
};
