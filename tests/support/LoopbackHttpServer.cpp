#include "support/LoopbackHttpServer.h"

#include "support/TestListener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Bounds how long a poll() waits before its loop looks at m_stopping again, since notifying
// m_changed does not wake poll().
constexpr int kPollMilliseconds = 20;
// Applies only while the blank line ending the head has not arrived; the body is not held to it.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// The sizes are compared first so that std::equal cannot run past the end of `b`. The casts matter
// because std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    return std::string(value);
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// "bytes=a-b" or "bytes=a-" into (a, b or none).
std::optional<std::pair<size_t, std::optional<size_t>>> parseRange(const std::string& value)
{
    if (!value.starts_with("bytes="))
        return std::nullopt;
    const std::string rangeText = value.substr(6);
    const size_t dash = rangeText.find('-');
    // A dash at 0 is the suffix form, such as "bytes=-500". It counts as no range, so the caller
    // sends the whole body.
    if (dash == std::string::npos || dash == 0)
        return std::nullopt;
    try {
        const size_t first = std::stoull(rangeText.substr(0, dash));
        if (dash + 1 == rangeText.size())
            return std::make_pair(first, std::optional<size_t>());
        return std::make_pair(first, std::optional<size_t>(std::stoull(rangeText.substr(dash + 1))));
    } catch (const std::exception&) {
        // std::stoull throws on text that is no number or does not fit; that too counts as no
        // range.
        return std::nullopt;
    }
}

// Over TLS a peer that stops mid-handshake must not hold a connection thread for ever.
constexpr time_t kTlsIoSeconds = 5;

} // namespace

// Owns one accepted socket and, over TLS, the session on it, behind one Receive and Send for both.
// It cannot be copied, as a second owner would close the same descriptor again.
struct LoopbackHttpServer::Link
{
    int socket = -1;
    SSL* ssl = nullptr;

    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    Link(int accepted, SSL_CTX* tls)
        : socket(accepted)
    {
        if (tls == nullptr)
            return;
        // SSL_accept below blocks outside the loops that look at m_stopping, so the socket itself
        // needs a time limit.
        const timeval limit{kTlsIoSeconds, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ssl = SSL_new(tls);
        // A failed handshake leaves socket at -1, which makes Usable() false and gives the
        // destructor nothing to release. SSL_free accepts null, so a failed SSL_new can take the
        // same path.
        if (ssl == nullptr || SSL_set_fd(ssl, socket) != 1 || SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ssl = nullptr;
            shutdown(socket, SHUT_RDWR);
            close(socket);
            socket = -1;
        }
    }
    ~Link()
    {
        if (ssl != nullptr) {
            // The TLS closing alert must go out while the socket can still be written, so this
            // comes before the shutdown and close below.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (socket >= 0) {
            shutdown(socket, SHUT_WR);
            close(socket);
        }
    }
    bool Usable() const { return socket >= 0; }
    // Bytes already decrypted and waiting, which poll() cannot see.
    bool HasBuffered() const { return ssl != nullptr && SSL_pending(ssl) > 0; }
    ssize_t Receive(char* buffer, size_t size) const
    {
        if (ssl != nullptr)
            return SSL_read(ssl, buffer, static_cast<int>(size));
        return recv(socket, buffer, size, 0);
    }
    ssize_t Send(std::string_view bytes) const
    {
        // The cap keeps the length within an int; sendAll loops until the rest is sent.
        if (ssl != nullptr)
            return SSL_write(ssl, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
        // Without MSG_NOSIGNAL, a client that has hung up would end the whole test process with
        // SIGPIPE instead of an error here.
        return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
};

std::optional<std::string> LoopbackHttpRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    std::string error;
    // Port 0 asks for any free port; m_port receives the one chosen, and Url() builds on it.
    m_listener = OpenTestListener("127.0.0.1", 0, &m_port, &error);
    if (m_listener < 0)
        throw std::runtime_error("loopback HTTP server: " + error);
    // Started last, because acceptLoop uses the listener at once.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::LoopbackHttpServer(const LoopbackTls& tls)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificateBio = BIO_new_mem_buf(tls.certificatePem.data(), static_cast<int>(tls.certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(tls.keyPem.data(), static_cast<int>(tls.keyPem.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ready = context != nullptr && certificate != nullptr && key != nullptr
                       && SSL_CTX_use_certificate(context, certificate) == 1
                       && SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context holds its own references to the certificate and key, so these are released
    // whether or not the setup worked. The free functions accept null.
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!ready) {
        SSL_CTX_free(context);
        throw std::runtime_error("loopback HTTPS server: the certificate or key is not usable");
    }
    m_tls = context;
    std::string error;
    m_listener = OpenTestListener("127.0.0.1", 0, &m_port, &error);
    if (m_listener < 0) {
        // The destructor does not run when a constructor throws, so the context is released here.
        SSL_CTX_free(m_tls);
        throw std::runtime_error("loopback HTTPS server: " + error);
    }
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The flag was set under the mutex, so a thread in holdUntilStopped either sees it or is
    // already waiting for this call.
    m_changed.notify_all();
    m_acceptor.join();
    // The acceptor has ended, so the list of connections no longer grows.
    for (std::thread& connection : m_connections)
        connection.join();
    // The listener and the TLS context go only after the joins, since the threads use them until
    // they end.
    close(m_listener);
    SSL_CTX_free(m_tls);
}

std::string LoopbackHttpServer::Url(std::string_view target) const
{
    return std::string(m_tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port)
           + std::string(target);
}

// Replaces what was left of an earlier script for the same target. Responses are used in order and
// the last one repeats.
void LoopbackHttpServer::Script(const std::string& target, std::vector<LoopbackHttpResponse> responses)
{
    std::lock_guard lock(m_mutex);
    m_scripts[target] = std::move(responses);
}

void LoopbackHttpServer::Serve(const std::string& target, LoopbackHttpResponse response)
{
    Script(target, {std::move(response)});
}

std::vector<LoopbackHttpRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Counts all requests since the server started, not since this call; false means the timeout
// passed first.
bool LoopbackHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void LoopbackHttpServer::acceptLoop()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, kPollMilliseconds) <= 0)
            continue;
        // Close-on-exec keeps the connection from being inherited by programs the process starts,
        // which would hold it open after this side closes it.
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, connection] { serveConnection(connection); });
    }
}

LoopbackHttpResponse LoopbackHttpServer::nextResponse(const std::string& target)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_scripts.find(target);
    if (found == m_scripts.end() || found->second.empty()) {
        LoopbackHttpResponse notFound;
        notFound.status = 404;
        notFound.body = "not found";
        return notFound;
    }
    LoopbackHttpResponse response = found->second.front();
    // The last response stays in place: a script of 500 then 200 answers 500, 200, 200 and so on.
    if (found->second.size() > 1)
        found->second.erase(found->second.begin());
    return response;
}

// Returns false when the server is stopping or the connection fails. A client that stops reading
// keeps it looping here until one of the two happens.
bool LoopbackHttpServer::sendAll(Link& link, std::string_view bytes) const
{
    while (!bytes.empty()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
        }
        pollfd waiting{link.socket, POLLOUT, 0};
        if (poll(&waiting, 1, kPollMilliseconds) <= 0)
            continue;
        const ssize_t sent = link.Send(bytes);
        if (sent <= 0) {
            // errno is consulted only for plain sockets; over TLS a failed write ends the sending.
            if (link.ssl == nullptr && (errno == EINTR || errno == EAGAIN))
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

void LoopbackHttpServer::holdUntilStopped() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopping; });
}

void LoopbackHttpServer::serveConnection(int socket)
{
    // The handshake runs here, on the connection's own thread, so a slow client does not hold up
    // the acceptor.
    Link link(socket, m_tls);
    if (!link.Usable())
        return;
    // Read the head, then as much body as Content-Length announces.
    std::string received;
    size_t headEnd = std::string::npos;
    size_t bodyLength = 0;
    LoopbackHttpRequest request;
    for (;;) {
        // The 4 is the length of the blank-line marker: with headEnd at 80 and a Content-Length of
        // 10, reading stops once 94 bytes are in.
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodyLength)
            break;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        pollfd waiting{socket, POLLIN, 0};
        // One TLS record can hold more than the buffer takes, so decrypted bytes may remain while
        // the socket itself is silent; waiting on poll() would then stall.
        if (!link.HasBuffered() && poll(&waiting, 1, kPollMilliseconds) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = link.Receive(buffer, sizeof buffer);
        if (got <= 0)
            return;
        received.append(buffer, static_cast<size_t>(got));
        if (headEnd == std::string::npos) {
            // Searches all that has arrived, since the marker may be split between two reads.
            headEnd = received.find("\r\n\r\n");
            if (headEnd == std::string::npos && received.size() > kMaxHeadBytes)
                return;
            if (headEnd != std::string::npos) {
                size_t lineStart = 0;
                size_t lineEnd = received.find("\r\n");
                request.requestLine = received.substr(0, lineEnd);
                // The marker starts with the last header line's own line break, so lineEnd equals
                // headEnd after that line and the loop ends. With no headers it never starts.
                while (lineEnd < headEnd) {
                    lineStart = lineEnd + 2;
                    lineEnd = received.find("\r\n", lineStart);
                    const std::string line = received.substr(lineStart, lineEnd - lineStart);
                    const size_t colon = line.find(':');
                    if (colon != std::string::npos)
                        request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
                }
                const size_t space = request.requestLine.find(' ');
                request.method = request.requestLine.substr(0, space);
                const size_t secondSpace = request.requestLine.find(' ', space + 1);
                // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 2 characters from
                // 4: "/a".
                request.target = request.requestLine.substr(space + 1, secondSpace - space - 1);
                if (const auto length = request.Header("Content-Length"))
                    bodyLength = std::stoull(*length);
            }
        }
    }
    request.body = received.substr(headEnd + 4, bodyLength);
    // Taken before the request is recorded, so once WaitForRequests sees a request, its step of
    // the script is already used up.
    LoopbackHttpResponse response = nextResponse(request.target);
    std::optional<std::string> range = request.Header("Range");
    // If-Range names the version the client holds part of: another version is sent whole.
    if (const std::optional<std::string> ifRange = request.Header("If-Range"); ifRange && range) {
        // The match is on exact text, and a response with neither ETag nor Last-Modified counts as
        // another version.
        bool same = false;
        for (const std::string& line : response.headers) {
            const size_t colon = line.find(':');
            const std::string name = line.substr(0, colon);
            if (colon != std::string::npos
                && (equalsIgnoringCase(name, "ETag") || equalsIgnoringCase(name, "Last-Modified")))
                same = same || trimmed(line.substr(colon + 1)) == *ifRange;
        }
        if (!same)
            range.reset();
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    // Waiters wake before the answer is sent, so a request that is never answered can still be
    // waited for.
    m_changed.notify_all();

    if (response.neverAnswer) {
        holdUntilStopped();
        return;
    }

    std::string body = response.body;
    std::vector<std::string> headers = response.headers;
    if (response.honourRange && range) {
        if (const auto parsed = parseRange(*range)) {
            const size_t size = body.size();
            // An empty body always ends up here, which keeps size - 1 below from wrapping around.
            if (parsed->first >= size) {
                response.status = 416;
                headers.push_back("Content-Range: bytes */" + std::to_string(size));
                body.clear();
            } else {
                // An open or too distant end is cut to the last byte: for 10 bytes, "bytes=4-99"
                // gives "bytes 4-9/10" and 6 bytes of body.
                const size_t last = std::min(parsed->second.value_or(size - 1), size - 1);
                response.status = 206;
                headers.push_back("Content-Range: bytes " + std::to_string(parsed->first) + "-" + std::to_string(last)
                                  + "/" + std::to_string(size));
                body = body.substr(parsed->first, last - parsed->first + 1);
            }
        }
    }

    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    for (const std::string& line : headers)
        head += line + "\r\n";
    // Chunks, when present, are sent in place of the body. With neither header, the client can
    // tell the end of the body only by the connection closing.
    if (!response.chunks.empty())
        head += "Transfer-Encoding: chunked\r\n";
    else if (!response.omitContentLength)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";

    bool sent = sendAll(link, head);
    if (!response.chunks.empty()) {
        for (const std::string& chunk : response.chunks) {
            char size[32];
            // Chunk sizes are hexadecimal, so 26 bytes are announced as "1a". An empty chunk would
            // read as the end of the body.
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            sent = sent && sendAll(link, std::string(size) + chunk + "\r\n");
        }
        // With closeAfter set, whatever its value, the final chunk is left out, so the client sees
        // the body break off.
        if (!response.closeAfter)
            sent = sent && sendAll(link, "0\r\n\r\n");
    } else {
        // Content-Length was computed from the full body, so a smaller limit gives a truncated
        // answer: with 100 bytes and closeAfter at 40, the client is promised 100, gets 40 and
        // then sees the close.
        const size_t limit = std::min(
            {body.size(), response.closeAfter.value_or(body.size()), response.stallAfter.value_or(body.size())});
        sent = sent && sendAll(link, std::string_view(body).substr(0, limit));
        // Keeps the connection open and silent until the server is destroyed, where closeAfter
        // alone would close it.
        if (sent && response.stallAfter)
            holdUntilStopped();
    }
}
