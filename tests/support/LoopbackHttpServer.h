#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// One scripted answer of the loopback HTTP server.
struct LoopbackHttpResponse
{
    int status = 200;
    // Extra header lines ("Name: value"); Content-Length and Connection are added by the server.
    std::vector<std::string> headers;
    std::string body;
    // A request with "Range: bytes=a-b" (or "a-") gets 206 and that part, or 416 when it starts past the end;
    // with an If-Range that matches neither the ETag nor the Last-Modified header given, the whole body.
    bool honourRange = false;
    // When not empty the body is sent in chunked coding, one write per piece, and `body` is ignored.
    std::vector<std::string> chunks;
    // Leave out Content-Length: the body ends when the connection closes.
    bool omitContentLength = false;
    // Send the head and only this many body bytes, then close (the head still announces the whole body); with
    // chunks, every chunk but not the closing one.
    std::optional<size_t> closeAfter;
    // Send the head and this many body bytes, then hold the connection open until the server stops.
    std::optional<size_t> stallAfter;
    // Read the request and never answer it (the connection stays open until the server stops).
    bool neverAnswer = false;
};

// One request as the server read it.
struct LoopbackHttpRequest
{
    std::string requestLine; // "GET /path HTTP/1.1"
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
    std::string body;

    // The first header named `name` (case-insensitive).
    std::optional<std::string> Header(std::string_view name) const;
};

// The certificate (PEM) and its private key that an HTTPS loopback server presents.
struct LoopbackTls
{
    std::string certificatePem;
    std::string keyPem;
};

struct ssl_ctx_st;

// A real HTTP/1.1 server on 127.0.0.1, port chosen by the system, serving scripted answers by request target
// and recording every request. One thread per connection; every connection closes after one answer.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    // The same over TLS (HTTPS), presenting `tls`.
    explicit LoopbackHttpServer(const LoopbackTls& tls);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" ("https://" over TLS) followed by `target` (which starts with "/").
    std::string Url(std::string_view target) const;

    // Requests of `target` (path and query, as sent) take these answers in order; the last one repeats.
    // A target without a script gets 404.
    void Script(const std::string& target, std::vector<LoopbackHttpResponse> responses);
    void Serve(const std::string& target, LoopbackHttpResponse response);

    std::vector<LoopbackHttpRequest> Requests() const;
    // Waits until at least `count` requests have been read.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    // One accepted connection, with its TLS session when the server speaks HTTPS.
    struct Link;

    void acceptLoop();
    void serveConnection(int socket);
    LoopbackHttpResponse nextResponse(const std::string& target);
    bool sendAll(Link& link, std::string_view bytes) const;
    void holdUntilStopped() const;

    ssl_ctx_st* m_tls = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::string, std::vector<LoopbackHttpResponse>> m_scripts;
    std::vector<LoopbackHttpRequest> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};
