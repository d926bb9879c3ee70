#pragma once

#include "shell/MainWindow.h"
#include "support/RsaTestKeys.h"
#include "support/clinic/ClinicServer.h"
#include "support/ui/LoopbackClientApp.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The program as it starts, in-process against the scripted clinic on a 1920 by 1080 screen. Each test gets a
// program folder of its own (with the password keys), a window instance name of its own and a logged-out
// session; `startProgram` starts the clinic and the program, `logInBySms` logs in as a person does.
class ClinicWindowFixture : public testing::Test
{
protected:
    // The owner's account of the clinic's data set.
    static constexpr const char* kOwner = "13800138000";

    // `tag` names the window's single-instance lock, so that test programs running at once do not meet.
    explicit ClinicWindowFixture(std::string tag);

    void SetUp() override;
    void TearDown() override;

    // Starts the clinic (its phone scans WeChat codes after the delay, or never) and the program: built from
    // its layout, created (connected) and shown.
    void startProgram(std::optional<std::chrono::milliseconds> weChatScanDelay = std::nullopt);
    // Asks for an SMS code on the home page, reads it from the clinic and logs in with it.
    void logInBySms(const char* account = kOwner);

    RsaTestKeys keys;
    // Where the clinic's record image links point (set before startProgram; the default serves nothing).
    std::string clinicImageHost;
    std::unique_ptr<ClinicServer> clinic;
    std::unique_ptr<LoopbackClientApp> client;
    MainWindow* window = nullptr;

private:
    std::string m_tag;
};
