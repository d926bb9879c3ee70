#pragma once

#include "common/JsonObject.h"
#include "core/ClientApplication.h"
#include "shell/MainWindow.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"
#include "support/ui/LoopbackClientApp.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// The program as the entry starts it, against the loopback server: the start-up object with the main window,
// its client's events carried to this (the UI) thread; the window built and its created event raised, without
// the nested event loop of the real start. The working files go to a folder of the test's own.
class MainWindowFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Built from the layout package and created.
    void open();
    // Started, connected and the version request sent.
    void openConnected();

    TempFolder folder;
    LoopbackServer server;
    std::unique_ptr<LoopbackClientApp> client;
    ClientApplication* app = nullptr;
    MainWindow* window = nullptr;
};

// The "type" of a frame the server received, and how many frames of a type it has received.
std::string TypeOfFrame(const LoopbackServer::Frame& frame);
size_t CountOfType(const LoopbackServer& server, const std::string& type);
// The last request of a type the server received, as the client sent it; an empty object when there is none.
JsonObject LastOfType(const LoopbackServer& server, const std::string& type);
