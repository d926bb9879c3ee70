#pragma once

#include <cstdint>
#include <memory>
#include <string>

class EventTarget;
class LoopbackServer;
class MainWindow;
class ClientApplication;

// The program in-process against a test peer (the loopback server or the scripted clinic): the start-up object
// with the real main window, pointed at the peer's address and port, its client's events carried to this (the UI)
// thread by queued calls. At destruction it drops the window's subscription and the start-up object and puts the
// environment and the server settings back.
class LoopbackClientApp
{
public:
    explicit LoopbackClientApp(const LoopbackServer& server);
    LoopbackClientApp(const std::string& address, uint16_t port);
    ~LoopbackClientApp();
    LoopbackClientApp(const LoopbackClientApp&) = delete;
    LoopbackClientApp& operator=(const LoopbackClientApp&) = delete;

    ClientApplication& App() const { return *m_app; }
    // Null when the start-up object made a main window of another kind.
    MainWindow* Window() const { return m_window; }

    // Subscribes the window's receive handler to the client's data events, as the window subscribes it,
    // counting every frame handed to it.
    void SubscribeWindow();
    int FramesHandled() const { return m_framesHandled; }

private:
    std::unique_ptr<ClientApplication> m_app;
    MainWindow* m_window = nullptr;
    EventTarget* m_target = nullptr;
    int m_framesHandled = 0;
};
