#pragma once

#include "common/http/HttpResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Text;

// One HTTP(S) transfer over libcurl, performed synchronously on the calling thread (a worker, never the UI
// thread). Only http and https are allowed, also for redirects (which are not followed), and TLS peers and
// host names are always verified. Every transfer is bounded in time (connect, stall, total) and in size.
// Failures come back in the result; nothing is thrown.
class HttpRequest
{
public:
    enum class Method
    {
        Get,
        Post,
    };

    struct Timeouts
    {
        std::chrono::milliseconds connect{15000};
        // The transfer fails when no byte arrives for this long (judged about once a second).
        std::chrono::milliseconds stall{30000};
        std::chrono::milliseconds total{300000};
    };

    // Gets the bytes of the body as they arrive; false stops the transfer (HttpError::WriteFailed).
    using WriteCallback = std::function<bool(const uint8_t* data, size_t size)>;
    // Totals are 0 while unknown; false stops the transfer (HttpError::Cancelled). Also called when no data
    // flows (about once a second), so a cancel takes effect promptly.
    using ProgressCallback = std::function<bool(int64_t downloadTotal, int64_t downloadedNow)>;
    // Called once the final response's head is in, before its first body byte; false stops the transfer
    // (HttpError::Refused), so a body that the status makes worthless is never delivered.
    using ResponseCallback = std::function<bool(const HttpResponseHead& head)>;

    static constexpr size_t kDefaultMaxBodySize = 16u * 1024u * 1024u;

    HttpRequest();
    // `url` as the server gave it: characters outside printable ASCII are sent percent-encoded as UTF-8.
    explicit HttpRequest(const Text& url);

    void SetUrl(const Text& url);
    void SetMethod(Method method) { m_method = method; }
    // The body of a POST, sent as given.
    void SetPostBody(std::string body) { m_postBody = std::move(body); }
    // Whole header lines ("Name: value"), sent in this order.
    void SetHeaders(std::vector<std::string> lines) { m_headers = std::move(lines); }
    // A byte range as libcurl takes it ("3000000-104857600"); empty for the whole resource.
    void SetRange(std::string range) { m_range = std::move(range); }
    void SetTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
    // A file of certificate authorities that TLS peers are checked against instead of the system's; empty for
    // the system's. The check itself stays on.
    void SetCaFile(std::string path) { m_caFile = std::move(path); }
    // The largest body accepted, delivered or collected; a larger one fails with HttpError::TooLarge.
    void SetMaxBodySize(uint64_t bytes) { m_maxBodySize = bytes; }
    // Without a write callback the body is collected into the result.
    void SetWriteCallback(WriteCallback callback) { m_write = std::move(callback); }
    void SetProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }
    void SetResponseCallback(ResponseCallback callback) { m_response = std::move(callback); }

    HttpResult Perform();

    const std::string& Url() const { return m_url; }

    // The address as UTF-8 with every byte outside printable ASCII, and the characters that may not stand
    // in a URL (space, quote, angle brackets, braces, bar, backslash, caret, backquote), percent-encoded.
    static std::string EncodeUrl(const Text& url);
    // True when the address starts with "http://" or "https://" (in any letter case) and names a host.
    static bool IsHttpUrl(const std::string& url);

private:
    struct Transfer;

    std::string m_url;
    Method m_method = Method::Get;
    std::string m_postBody;
    std::vector<std::string> m_headers;
    std::string m_range;
    Timeouts m_timeouts;
    std::string m_caFile;
    uint64_t m_maxBodySize = kDefaultMaxBodySize;
    WriteCallback m_write;
    ProgressCallback m_progress;
    ResponseCallback m_response;
};
